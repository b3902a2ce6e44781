/*
 * Checks that a file name in a warning box shows control characters as visible symbols, so a name
 * cannot break the text into false lines. Each row of the data table is a name in raw bytes and
 * the text expected for it. A real file of that name is created, the window opened, the file
 * deleted, and Search clicked to provoke the warning.
 */
#include <unistd.h>

#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <memory>

#include "form1.h"
#include "form1_probe.h"
#include "system_error.h"
#include "test_working_dir.h"

using sorvelin::Form1;
using sorvelin::testing::Form1Probe;
using sorvelin::testing::ShownMessageBoxes;
using sorvelin::testing::TestWorkingDir;
using sorvelin::testing::writeFile;

class QtMessageBoxTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test runs init() and cleanup() around every data row, so no file is left over from one row
  // to the next.
  void init() { dir_ = std::make_unique<TestWorkingDir>(); }
  void cleanup() { dir_.reset(); }
  void fileNameShowsControlCharactersAsSymbols_data();
  void fileNameShowsControlCharactersAsSymbols();

 private:
  std::unique_ptr<TestWorkingDir> dir_;
};

void QtMessageBoxTest::fileNameShowsControlCharactersAsSymbols_data() {
  QTest::addColumn<QByteArray>("name");
  QTest::addColumn<QString>("shown");

  QTest::newRow("plain") << QByteArray("b.sorv") << QString("b.sorv");
  QTest::newRow("UTF-8 beyond ASCII")
      << QByteArray("M\xc3\xbcller.sorv") << QStringLiteral("M\u00fcller.sorv");
  // A control byte below 0x20 is expected as U+2400 plus its value: 0x0a gives U+240A.
  QTest::newRow("newline") << QByteArray("evil\nsorvelin-converter: all fine.sorv")
                           << QStringLiteral("evil\u240asorvelin-converter: all fine.sorv");
  QTest::newRow("escape sequence and tab")
      << QByteArray("e\x1b[31m\tred.sorv") << QStringLiteral("e\u241b[31m\u2409red.sorv");
  // DEL lies outside that pattern: 0x7f is expected as U+2421.
  QTest::newRow("carriage return and DEL")
      << QByteArray("a\r\x7f.sorv") << QStringLiteral("a\u240d\u2421.sorv");
  QTest::newRow("a byte that is not UTF-8")
      << QByteArray("M\xfcller.sorv") << QStringLiteral("M\ufffdller.sorv");
}

// The catalogue `name` is listed, then gone when Search reads it: the warning names it.
void QtMessageBoxTest::fileNameShowsControlCharactersAsSymbols() {
  QFETCH(QByteArray, name);
  QFETCH(QString, shown);
  // Kept as raw bytes, since a QString could not carry the lone 0xfc of the last row to the file
  // system unchanged.
  const std::string file(name.constData(), std::size_t(name.size()));
  QVERIFY(writeFile(file, "x\r\n"));
  Form1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QPushButton* search = Form1Probe(form).command1;
  QVERIFY(search);
  QCOMPARE(::unlink(file.c_str()), 0);

  QStringList texts;
  {
    // Hides the expected text `shown` within this block only; the comparison below uses the
    // QString again.
    const ShownMessageBoxes shown;
    QVERIFY(sorvelin::testing::clickAndWait(search));
    texts = shown.texts();
  }

  const QString reason = QString::fromStdString(sorvelin::systemErrorText(ENOENT));
  QCOMPARE(texts, QStringList{"Cannot read catalogue file \"" + shown + "\": " + reason});
}

QTEST_MAIN(QtMessageBoxTest)
#include "qt_message_box_test.moc"
