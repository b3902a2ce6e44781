#include <QTest>
#include <cstdio>
#include <string>
#include <string_view>

#include "utf8_character.h"

namespace {

std::string_view view(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

// What utf8CharacterAt() reads from the whole of `bytes`, one character after another: a
// well-formed one as "U+<code>/<length>", a byte that is not as "!<byte>".
QString readAll(const QByteArray& bytes) {
  const std::string_view text = view(bytes);
  QStringList read;
  for (std::size_t at = 0; at < text.size();) {
    const sorvelin::Utf8Character character = sorvelin::utf8CharacterAt(text, at);
    char shown[32];
    if (character.wellFormed) {
      std::snprintf(shown, sizeof shown, "U+%04X/%zu", unsigned(character.code), character.length);
    } else {
      std::snprintf(shown, sizeof shown, "!%02X", unsigned(character.code));
      // A byte that is not well-formed is that one byte, so that reading goes on after it.
      if (character.length != 1 || character.code != static_cast<unsigned char>(text[at]))
        return QStringLiteral("not one byte at %1").arg(at);
    }
    read << QString::fromLatin1(shown);
    if (character.length == 0) return QStringLiteral("no progress at %1").arg(at);
    at += character.length;
  }
  return read.join(QLatin1Char(' '));
}

}  // namespace

class Utf8CharacterTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void readsOnlyWellFormedSequences_data();
  void readsOnlyWellFormedSequences();
  void writesWhatItReads_data();
  void writesWhatItReads();
};

void Utf8CharacterTest::readsOnlyWellFormedSequences_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("read");

  // Valid: the first and last code point of each length, and the edges around the surrogates.
  QTest::newRow("ASCII") << QByteArray("A~") << "U+0041/1 U+007E/1";
  QTest::newRow("NUL") << QByteArray(1, '\0') << "U+0000/1";
  QTest::newRow("two bytes, first and last")
      << QByteArray("\xc2\x80\xdf\xbf") << "U+0080/2 U+07FF/2";
  QTest::newRow("three bytes, first and last")
      << QByteArray("\xe0\xa0\x80\xef\xbf\xbf") << "U+0800/3 U+FFFF/3";
  QTest::newRow("three bytes around the surrogates")
      << QByteArray("\xed\x9f\xbf\xee\x80\x80") << "U+D7FF/3 U+E000/3";
  QTest::newRow("four bytes, first and last")
      << QByteArray("\xf0\x90\x80\x80\xf4\x8f\xbf\xbf") << "U+10000/4 U+10FFFF/4";
  QTest::newRow("mixed lengths") << QByteArray("M\xc3\xbc\xe2\x82\xac\xf0\x9f\x92\xbf.")
                                 << "U+004D/1 U+00FC/2 U+20AC/3 U+1F4BF/4 U+002E/1";

  // Overlong forms: a code point written with more bytes than it needs.
  QTest::newRow("overlong NUL") << QByteArray("\xc0\x80") << "!C0 !80";
  QTest::newRow("overlong slash, two bytes") << QByteArray("\xc1\xaf") << "!C1 !AF";
  QTest::newRow("overlong, three bytes") << QByteArray("\xe0\x9f\xbf") << "!E0 !9F !BF";
  QTest::newRow("overlong, four bytes") << QByteArray("\xf0\x8f\xbf\xbf") << "!F0 !8F !BF !BF";

  // Surrogates, which UTF-8 does not carry.
  QTest::newRow("first surrogate") << QByteArray("\xed\xa0\x80") << "!ED !A0 !80";
  QTest::newRow("last surrogate") << QByteArray("\xed\xbf\xbf") << "!ED !BF !BF";

  // Truncated: the text ends, or another character starts, before the sequence does.
  QTest::newRow("two-byte lead at the end") << QByteArray("a\xc3") << "U+0061/1 !C3";
  QTest::newRow("three bytes cut after two") << QByteArray("\xe2\x82") << "!E2 !82";
  QTest::newRow("four bytes cut after three") << QByteArray("\xf0\x9f\x92") << "!F0 !9F !92";
  QTest::newRow("cut by ASCII") << QByteArray("\xe2\x82z") << "!E2 !82 U+007A/1";
  QTest::newRow("cut by another lead") << QByteArray("\xe2\xc3\xbc") << "!E2 U+00FC/2";

  // Invalid: bytes that start no sequence, and code points past U+10FFFF.
  QTest::newRow("stray continuation bytes") << QByteArray("\x80\xbf") << "!80 !BF";
  QTest::newRow("FE and FF") << QByteArray("\xfe\xff") << "!FE !FF";
  QTest::newRow("Latin-1") << QByteArray("M\xfcller")
                           << "U+004D/1 !FC U+006C/1 U+006C/1 "
                              "U+0065/1 U+0072/1";
  QTest::newRow("past U+10FFFF after F4") << QByteArray("\xf4\x90\x80\x80") << "!F4 !90 !80 !80";
  QTest::newRow("past U+10FFFF, lead F5") << QByteArray("\xf5\x80\x80\x80") << "!F5 !80 !80 !80";
  QTest::newRow("five-byte form") << QByteArray("\xf8\x88\x80\x80\x80") << "!F8 !88 !80 !80 !80";
}

void Utf8CharacterTest::readsOnlyWellFormedSequences() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, read);
  QCOMPARE(readAll(bytes), read);
}

void Utf8CharacterTest::writesWhatItReads_data() {
  QTest::addColumn<uint>("code");
  QTest::addColumn<QByteArray>("bytes");

  QTest::newRow("U+0000") << 0x0u << QByteArray(1, '\0');
  QTest::newRow("U+007F") << 0x7fu << QByteArray("\x7f");
  QTest::newRow("U+0080") << 0x80u << QByteArray("\xc2\x80");
  QTest::newRow("U+07FF") << 0x7ffu << QByteArray("\xdf\xbf");
  QTest::newRow("U+0800") << 0x800u << QByteArray("\xe0\xa0\x80");
  QTest::newRow("U+2400") << 0x2400u << QByteArray("\xe2\x90\x80");
  QTest::newRow("U+FFFD") << 0xfffdu << QByteArray("\xef\xbf\xbd");
  QTest::newRow("U+10000") << 0x10000u << QByteArray("\xf0\x90\x80\x80");
  QTest::newRow("U+10FFFF") << 0x10ffffu << QByteArray("\xf4\x8f\xbf\xbf");
}

void Utf8CharacterTest::writesWhatItReads() {
  QFETCH(uint, code);
  QFETCH(QByteArray, bytes);
  std::string written = "x";  // appended to, not replaced
  sorvelin::appendUtf8(written, char32_t(code));
  QCOMPARE(QByteArray(written.data(), qsizetype(written.size())), "x" + bytes);
  const sorvelin::Utf8Character read = sorvelin::utf8CharacterAt(written, 1);
  QVERIFY(read.wellFormed);
  QCOMPARE(uint(read.code), code);
  QCOMPARE(read.length, std::size_t(bytes.size()));
}

QTEST_APPLESS_MAIN(Utf8CharacterTest)
#include "utf8_character_test.moc"
