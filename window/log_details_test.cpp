// The lines of the Log box's details: the name and the line's text with every character that
// does not show made visible alike, whichever of them holds it.
#include <QTest>
#include <optional>
#include <string>

#include "code_page.h"
#include "log_details.h"

namespace {

// Passes the size along, so the copy does not end at a zero byte.
std::string bytesOf(const QByteArray& bytes) {
  return std::string(bytes.constData(), bytes.size());
}

}  // namespace

class LogDetailsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void showsWhatDoesNotShowAsSymbols_data();
  void showsWhatDoesNotShowAsSymbols();
};

void LogDetailsTest::showsWhatDoesNotShowAsSymbols_data() {
  QTest::addColumn<QByteArray>("bytes");  // given as the file's name and as the line's text
  QTest::addColumn<QString>("shown");

  QTest::newRow("plain") << QByteArray("a.sorv") << QStringLiteral("a.sorv");
  // A C0 control becomes U+2400 plus its code: 0x01 gives U+2401 and 0x1f gives U+241f.
  QTest::newRow("first and last C0 control")
      << QByteArray("a\x01\x1f") << QStringLiteral("a\u2401\u241f");
  QTest::newRow("tab, line feed, carriage return")
      << QByteArray("\t\n\r") << QStringLiteral("\u2409\u240a\u240d");
  // DEL breaks that pattern: 0x7f maps to U+2421.
  QTest::newRow("DEL") << QByteArray("del\x7f") << QStringLiteral("del\u2421");
  // U+0080 and U+009F, two bytes each in UTF-8, both become the replacement character U+FFFD.
  QTest::newRow("first and last C1 control")
      << QByteArray("c1\xc2\x80\xc2\x9f") << QStringLiteral("c1\ufffd\ufffd");
  QTest::newRow("line and paragraph separators")
      << QByteArray("s\xe2\x80\xa8\xe2\x80\xa9") << QStringLiteral("s\ufffd\ufffd");
  // U+00A0 follows the last C1 control, U+2027 precedes the line separator and "~" precedes DEL;
  // these must stay unchanged.
  QTest::newRow("characters on either side of the unshown ones")
      << QByteArray("\xc2\xa0\xe2\x80\xa7\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\x7e")
      << QStringLiteral("\u00a0\u2027\ufffd\u202f\u2065\u206a~");
  // Four bytes in the name but a surrogate pair in the decoded text, whose units are checked one
  // at a time; neither half may be replaced.
  QTest::newRow("beyond the first plane")
      << QByteArray("\xf0\x9f\x92\xbf\n") << QString::fromUtf8("\U0001f4bf\u240a");
}

void LogDetailsTest::showsWhatDoesNotShowAsSymbols() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, shown);
  // The name is always read as UTF-8, so only a UTF-8 page lets the same bytes serve as the line's
  // text.
  const std::optional<sorvelin::CodePage> utf8 = sorvelin::CodePage::named("UTF-8");
  QVERIFY(utf8);
  sorvelin::LogDetails details(*utf8, "list");
  details.add(bytesOf(bytes), 7, sorvelin::LineOutcome::kNoBar, bytesOf(bytes));
  // One line is told, so no closing line with the command "list" follows.
  QCOMPARE(details.text(), shown + QStringLiteral(":7: no \"|\" in the line: ") + shown);
}

QTEST_APPLESS_MAIN(LogDetailsTest)
#include "log_details_test.moc"
