#include <QTest>
#include <clocale>
#include <string>

#include "terminal_progress.h"

namespace {

using sorvelin::WalkProgress;

QByteArray bytesOf(const std::string& text) {
  return QByteArray(text.data(), qsizetype(text.size()));
}

constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;

}  // namespace

class TerminalProgressTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void lineShowsBytesRateAndFileWithinTheWidth_data();
  void lineShowsBytesRateAndFileWithinTheWidth();
};

void TerminalProgressTest::initTestCase() {
  // Widths as a UTF-8 terminal shows them.
  QVERIFY(std::setlocale(LC_CTYPE, "C.UTF-8"));
}

void TerminalProgressTest::lineShowsBytesRateAndFileWithinTheWidth_data() {
  QTest::addColumn<qulonglong>("done");
  QTest::addColumn<qulonglong>("total");
  QTest::addColumn<QByteArray>("fileName");
  QTest::addColumn<int>("elapsedMs");
  QTest::addColumn<int>("columns");
  QTest::addColumn<QByteArray>("line");

  QTest::newRow("gibibytes") << qulonglong(kGiB * 3 / 2) << qulonglong(2 * kGiB)
                             << QByteArray("disc12.sorv") << 2000 << 80
                             << QByteArray("1.5 GiB of 2.0 GiB (75%)  768 MiB/s  disc12.sorv");
  QTest::newRow("bytes") << qulonglong(512) << qulonglong(1000) << QByteArray("a.sorv") << 1000
                         << 80 << QByteArray("512 B of 1000 B (51%)  512 B/s  a.sorv");
  QTest::newRow("hundreds of a unit")
      << qulonglong(300 << 20) << qulonglong(900 << 20) << QByteArray("a.sorv") << 3000 << 80
      << QByteArray("300 MiB of 900 MiB (33%)  100 MiB/s  a.sorv");
  // A file grown since the walk measured it.
  QTest::newRow("past the total") << qulonglong(3072) << qulonglong(2048) << QByteArray("a.sorv")
                                  << 1000 << 80
                                  << QByteArray("3.0 KiB of 2.0 KiB (100%)  3.0 KiB/s  a.sorv");
  QTest::newRow("nothing to read") << qulonglong(0) << qulonglong(0) << QByteArray() << 1500 << 80
                                   << QByteArray("0 B of 0 B  0 B/s");
  QTest::newRow("name cut to the width")
      << qulonglong(512) << qulonglong(1000) << QByteArray("a-rather-long-catalogue-name.sorv")
      << 1000 << 45 << QByteArray("512 B of 1000 B (51%)  512 B/s  a-rather-...");
  QTest::newRow("name just fitting")
      << qulonglong(512) << qulonglong(1000) << QByteArray("abcdefghijkl") << 1000 << 45
      << QByteArray("512 B of 1000 B (51%)  512 B/s  abcdefghijkl");
  QTest::newRow("no room for the name")
      << qulonglong(512) << qulonglong(1000) << QByteArray("a.sorv") << 1000 << 35
      << QByteArray("512 B of 1000 B (51%)  512 B/s");
  QTest::newRow("narrow terminal") << qulonglong(512) << qulonglong(1000) << QByteArray("a.sorv")
                                   << 1000 << 10 << QByteArray("512 B of ");
  QTest::newRow("no columns") << qulonglong(512) << qulonglong(1000) << QByteArray("a.sorv") << 1000
                              << 0 << QByteArray();
  QTest::newRow("control characters quoted")
      << qulonglong(512) << qulonglong(1000) << QByteArray("evil\x1b[2Jname.sorv") << 1000 << 80
      << QByteArray("512 B of 1000 B (51%)  512 B/s  'evil'$'\\033''[2Jname.sorv'");
  // Each of these takes two columns: the cut leaves out the one that would take the last.
  QTest::newRow("wide characters cut between them")
      << qulonglong(512) << qulonglong(1000)
      << QByteArray("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe7\x9b\xae\xe9\x8c\xb2.sorv")
      << 1000 << 43
      << QByteArray("512 B of 1000 B (51%)  512 B/s  \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e...");
  QTest::newRow("accented letters take one column each")
      << qulonglong(512) << qulonglong(1000) << QByteArray("\xc3\xa9t\xc3\xa9.sorv") << 1000 << 80
      << QByteArray("512 B of 1000 B (51%)  512 B/s  \xc3\xa9t\xc3\xa9.sorv");
}

void TerminalProgressTest::lineShowsBytesRateAndFileWithinTheWidth() {
  QFETCH(qulonglong, done);
  QFETCH(qulonglong, total);
  QFETCH(QByteArray, fileName);
  QFETCH(int, elapsedMs);
  QFETCH(int, columns);
  QFETCH(QByteArray, line);
  WalkProgress::Snapshot now;
  now.done = done;
  now.total = total;
  now.fileName = fileName.toStdString();
  QCOMPARE(bytesOf(sorvelin::progressLineText(now, std::chrono::milliseconds(elapsedMs), columns)),
           line);
}

QTEST_APPLESS_MAIN(TerminalProgressTest)
#include "terminal_progress_test.moc"
