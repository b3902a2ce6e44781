/*
 * Checks, row by row, that one file name gives the expected result from the unshown test, the
 * shell quoting and the form with visible controls. The data method fills a table whose rows hold
 * a name and its three expected results, and Qt Test runs the check method once for each row.
 * Names are kept as raw bytes, since many rows hold bytes that a decoded string could not carry.
 * The rows run from names shown as they are, through controls and bidirectional characters, to
 * malformed UTF-8 and the joins between quotes.
 */
#include <QTest>
#include <string>
#include <string_view>

#include "quoted_name.h"

namespace {

// The view borrows the bytes without copying them, so `bytes` must outlive it.
std::string_view view(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

QByteArray bytesOf(const std::string& text) {
  return QByteArray(text.data(), qsizetype(text.size()));
}

}  // namespace

class QuotedNameTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test pairs the two by name: the suffix _data marks the table for the slot without it, so
  // both must be renamed together.
  void quotesWhatATerminalWouldNotShow_data();
  void quotesWhatATerminalWouldNotShow();
};

void QuotedNameTest::quotesWhatATerminalWouldNotShow_data() {
  QTest::addColumn<QByteArray>("name");
  QTest::addColumn<bool>("unshown");      // hasUnshownCharacters
  QTest::addColumn<QByteArray>("shell");  // shellQuoted, as GNU ls --quoting-style=shell-escape
  QTest::addColumn<QString>("visible");   // withVisibleControls, decoded

  QTest::newRow("plain") << QByteArray("b.sorv") << false << QByteArray("'b.sorv'")
                         << QString("b.sorv");
  QTest::newRow("blanks, backslash, double quote")
      << QByteArray("a b\\\"c.sorv") << false << QByteArray("'a b\\\"c.sorv'")
      << QString("a b\\\"c.sorv");
  QTest::newRow("single quote alone")
      << QByteArray("it's.sorv") << false << QByteArray("'it'\\''s.sorv'") << QString("it's.sorv");
  QTest::newRow("UTF-8 beyond ASCII")
      << QByteArray("M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x92\xbf.sorv") << false
      << QByteArray("'M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x92\xbf.sorv'")
      << QString::fromUtf8("M\u00fcller \u20ac \U0001f4bf.sorv");

  // The '' after the escape closes $'...' and opens plain quotes again for the rest of the name.
  QTest::newRow("newline") << QByteArray("evil\nsorvelin-converter: all fine.sorv") << true
                           << QByteArray("'evil'$'\\n''sorvelin-converter: all fine.sorv'")
                           << QStringLiteral("evil\u240asorvelin-converter: all fine.sorv");
  // Without a C name the byte is written in three octal digits: 0x1b is 27, so \033, and its
  // symbol is U+2400 + 0x1b = U+241B.
  QTest::newRow("escape sequence")
      << QByteArray("e\x1b[31mred.sorv") << true << QByteArray("'e'$'\\033''[31mred.sorv'")
      << QStringLiteral("e\u241b[31mred.sorv");
  QTest::newRow("tab and carriage return in one run")
      << QByteArray("a\t\rb") << true << QByteArray("'a'$'\\t\\r''b'")
      << QStringLiteral("a\u2409\u240db");
  QTest::newRow("every named escape")
      << QByteArray("x\a\b\f\r\v") << true << QByteArray("'x'$'\\a\\b\\f\\r\\v'")
      << QStringLiteral("x\u2407\u2408\u240c\u240d\u240b");
  // The opening quote is written before the first character is looked at, so a leading control
  // leaves an empty pair '' in front.
  QTest::newRow("control first") << QByteArray("\nlead") << true << QByteArray("''$'\\n''lead'")
                                 << QStringLiteral("\u240alead");
  QTest::newRow("control last") << QByteArray("trail\n") << true << QByteArray("'trail'$'\\n'")
                                << QStringLiteral("trail\u240a");
  QTest::newRow("first and last C0 control")
      << QByteArray("\x01\x1f") << true << QByteArray("''$'\\001\\037'")
      << QStringLiteral("\u2401\u241f");
  QTest::newRow("DEL") << QByteArray("del\x7f") << true << QByteArray("'del'$'\\177'")
                       << QStringLiteral("del\u2421");
  // U+009B is well-formed, so its two bytes give two octal escapes but a single U+FFFD.
  QTest::newRow("C1 control") << QByteArray("c1\xc2\x9bx") << true
                              << QByteArray("'c1'$'\\302\\233''x'") << QStringLiteral("c1\ufffdx");
  QTest::newRow("line separator") << QByteArray("ls\xe2\x80\xa8x") << true
                                  << QByteArray("'ls'$'\\342\\200\\250''x'")
                                  << QStringLiteral("ls\ufffdx");
  QTest::newRow("right-to-left override")
      << QByteArray("a\xe2\x80\xaevros.exe") << true
      << QByteArray("'a'$'\\342\\200\\256''vros.exe'") << QStringLiteral("a\ufffdvros.exe");
  QTest::newRow("isolates around a name")
      << QByteArray("\xe2\x81\xa6x\xe2\x81\xa9") << true
      << QByteArray("''$'\\342\\201\\246''x'$'\\342\\201\\251'") << QStringLiteral("\ufffdx\ufffd");
  QTest::newRow("left-to-right mark")
      << QByteArray("l\xe2\x80\x8ex") << true << QByteArray("'l'$'\\342\\200\\216''x'")
      << QStringLiteral("l\ufffdx");
  QTest::newRow("Arabic letter mark")
      << QByteArray("m\xd8\x9c") << true << QByteArray("'m'$'\\330\\234'")
      << QStringLiteral("m\ufffd");
  // U+202F is one past the last override, U+202E, and guards the end of that range. The literal is
  // split because "b" is a hex digit and would otherwise be read as part of \xaf.
  QTest::newRow("narrow no-break space, next to the overrides, shows")
      << QByteArray(
             "a\xe2\x80\xaf"
             "b")
      << false
      << QByteArray(
             "'a\xe2\x80\xaf"
             "b'")
      << QStringLiteral("a\u202fb");

  QTest::newRow("bytes that are not UTF-8")
      << QByteArray("bad\xff\xfez") << true << QByteArray("'bad'$'\\377\\376''z'")
      << QStringLiteral("bad\ufffd\ufffdz");
  QTest::newRow("Latin-1") << QByteArray("M\xfcller.sorv") << true
                           << QByteArray("'M'$'\\374''ller.sorv'")
                           << QStringLiteral("M\ufffdller.sorv");
  // Malformed input is taken a byte at a time: the two bytes left of a three-byte character give
  // two U+FFFD, not one.
  QTest::newRow("cut-off sequence")
      << QByteArray("trunc\xe2\x82") << true << QByteArray("'trunc'$'\\342\\202'")
      << QStringLiteral("trunc\ufffd\ufffd");
  QTest::newRow("overlong form") << QByteArray("over\xc0\xafx") << true
                                 << QByteArray("'over'$'\\300\\257''x'")
                                 << QStringLiteral("over\ufffd\ufffdx");
  // These three bytes would decode to U+D800, which UTF-8 does not allow.
  QTest::newRow("surrogate") << QByteArray("sur\xed\xa0\x80x") << true
                             << QByteArray("'sur'$'\\355\\240\\200''x'")
                             << QStringLiteral("sur\ufffd\ufffd\ufffdx");
  QTest::newRow("past U+10FFFF") << QByteArray("big\xf4\x90\x80\x80x") << true
                                 << QByteArray("'big'$'\\364\\220\\200\\200''x'")
                                 << QStringLiteral("big\ufffd\ufffd\ufffd\ufffdx");

  // The first quote of '\'' closes $'...' here, and its last one opens plain quotes, so "y"
  // follows without another ''.
  QTest::newRow("single quote after a control")
      << QByteArray("x\n'y") << true << QByteArray("'x'$'\\n'\\''y'")
      << QStringLiteral("x\u240a'y");
  QTest::newRow("single quotes around a control")
      << QByteArray("a'b\nc'd") << true << QByteArray("'a'\\''b'$'\\n''c'\\''d'")
      << QStringLiteral("a'b\u240ac'd");
  QTest::newRow("single quote before a last control")
      << QByteArray("'\n") << true << QByteArray("''\\'''$'\\n'") << QStringLiteral("'\u240a");
}

// The names and types fetched must match the columns of the table. A failed comparison leaves the
// method, so the later ones are not run for that row.
void QuotedNameTest::quotesWhatATerminalWouldNotShow() {
  QFETCH(QByteArray, name);
  QFETCH(bool, unshown);
  QFETCH(QByteArray, shell);
  QFETCH(QString, visible);
  QCOMPARE(sorvelin::hasUnshownCharacters(view(name)), unshown);
  QCOMPARE(bytesOf(sorvelin::shellQuoted(view(name))), shell);
  // As bytes, so that a byte left undecodable cannot pass for the U+FFFD put in its place.
  QCOMPARE(bytesOf(sorvelin::withVisibleControls(view(name))), visible.toUtf8());
}

QTEST_APPLESS_MAIN(QuotedNameTest)
#include "quoted_name_test.moc"
