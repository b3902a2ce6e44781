// The Log box of a conversion, through the window's own message boxes: Qt's details list the
// lines left out or failing the bar check, only when there are any, and at most a thousand.
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <memory>
#include <string>

#include "form1.h"
#include "form1_probe.h"
#include "test_working_dir.h"

using sorvelin::Form1;
using sorvelin::testing::clickAndWait;
using sorvelin::testing::Form1Probe;
using sorvelin::testing::ShownMessageBoxes;
using sorvelin::testing::TestWorkingDir;
using sorvelin::testing::writeFile;

namespace {

const QString kNoDrive = QStringLiteral(": no drive path: ");

// `count` lines without a drive marker, the n-th "n|x".
std::string linesWithoutDrive(int count) {
  std::string lines;
  for (int n = 1; n <= count; ++n) lines += std::to_string(n) + "|x\r\n";
  return lines;
}

// What the details say of those lines of the file `name`, the first `shown` of them.
QString detailsOf(const QString& name, int shown) {
  QStringList lines;
  for (int n = 1; n <= shown; ++n)
    lines << name + ':' + QString::number(n) + kNoDrive + QString::number(n) + "|x";
  return lines.join('\n');
}

}  // namespace

class LogBoxDetailsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { dir_ = std::make_unique<TestWorkingDir>(); }
  void cleanup() { dir_.reset(); }
  void detailsListTheLinesLeft_data();
  void detailsListTheLinesLeft();

 private:
  std::unique_ptr<TestWorkingDir> dir_;
};

void LogBoxDetailsTest::detailsListTheLinesLeft_data() {
  QTest::addColumn<QByteArray>("catalogue");
  QTest::addColumn<bool>("cdcat");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("details");

  const QString more = QStringLiteral(
      "\n… and %1 more lines; all of them are listed by: "
      "sorvelin-converter --cdcat --list-unconverted '{folder}'");
  QTest::newRow("nothing to list")
      << QByteArray("A|B|C:\\x|\r\n") << true << " 0 Entry not converted" << QString();
  QTest::newRow("bar check only, converted all the same")
      << QByteArray("A|B D:\\x\r\n") << false << " 0 Entry not converted"
      << "a.sorv:1: no \"|\" before the drive letter (bar check): A|B D:\\x";
  // Cut after 200 characters; a tab and an escape shown as their symbols.
  const std::string longLine = "\t\x1b|" + std::string(300, 'y');
  QTest::newRow("long line with controls")
      << QByteArray::fromStdString(longLine + "\r\n") << true << " 1 Entry not converted"
      << "a.sorv:1" + kNoDrive + QChar(0x2409) + QChar(0x241b) + '|' + QString(197, 'y') +
             QChar(0x2026);
  QTest::newRow("exactly 200 characters") << QByteArray(200, 'z') + "\r\n"
                                          << false << " 1 Entry not converted"
                                          << "a.sorv:1: no \"|\" in the line: " + QString(200, 'z');
  QTest::newRow("a thousand") << QByteArray::fromStdString(linesWithoutDrive(1000)) << true
                              << " 1000 Entry not converted" << detailsOf("a.sorv", 1000);
  QTest::newRow("more than a thousand")
      << QByteArray::fromStdString(linesWithoutDrive(1003)) << true << " 1003 Entry not converted"
      << detailsOf("a.sorv", 1000) + more.arg(3);
}

void LogBoxDetailsTest::detailsListTheLinesLeft() {
  QFETCH(QByteArray, catalogue);
  QFETCH(bool, cdcat);
  QFETCH(QString, text);
  QFETCH(QString, details);
  writeFile("a.sorv", catalogue.toStdString());
  Form1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  Form1Probe c(form);
  QVERIFY(c.found());

  const ShownMessageBoxes seen;
  QVERIFY(clickAndWait(cdcat ? c.command3 : c.command2));
  QVERIFY(!seen.boxes().empty());
  const ShownMessageBoxes::Box& log = seen.boxes().back();
  QCOMPARE(log.title, QStringLiteral("Log"));
  QCOMPARE(log.icon, QMessageBox::Information);
  QCOMPARE(log.text, text);
  // The folder the rows are made in is not the one the test runs in.
  QCOMPARE(log.details, details.replace("{folder}", QDir::currentPath()));
  QVERIFY(log.onlyOk);
}

QTEST_MAIN(LogBoxDetailsTest)
#include "log_box_details_test.moc"
