// The command line converts and searches as the window's buttons do: the same import files
// byte for byte, the same result, messages and found lines, run as a program with no display.
#include <QByteArray>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "byte_list_model.h"
#include "fakes.h"
#include "form1.h"
#include "form1_probe.h"
#include "qt_program_run.h"
#include "test_working_dir.h"

using sorvelin::ByteListModel;
using sorvelin::Form1;
using sorvelin::testing::CallLog;
using sorvelin::testing::Message;
using sorvelin::testing::ProgramRun;
using sorvelin::testing::readFile;
using sorvelin::testing::RecordingMessageBox;
using sorvelin::testing::runConverter;
using sorvelin::testing::TestWorkingDir;
using sorvelin::testing::writeFile;

namespace {

// Catalogues of every shape a conversion or a search tells apart: a line without a second
// bar, without a drive marker, failing the Disclib bar check, an empty line, a lone CR, an LF
// inside a line, bytes that are not UTF-8, and a last line without a line end.
const char kCatalogueA[] =
    "D1|Label|C:\\dir\\file.txt|10|2005-06-15\r\n"
    "D1|Label|no drive|0|x\r\n"
    "A|B|C\r\n"
    "\r\n"
    "D2|Caf\xc3\xa9|E:\\caf\xc3\xa9.doc|5|d\rD3|M\xfcller|F:\\m\xfc.txt|1|d\r\n"
    "a|b\n|C:\\x|y\r\n";
const char kCatalogueB[] =
    "D4|Bad| G:\\y|1|d\r\n"
    "A|X:\\\r\n"
    "D5|Last|H:\\z|2|e";

QByteArray bytesOf(std::string_view bytes) {
  return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

}  // namespace

class CommandLineMatchesWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void cleanup() { dir_.reset(); }

  void conversionWritesWhatTheButtonWrites_data();
  void conversionWritesWhatTheButtonWrites();
  void searchFindsWhatTheButtonFinds_data();
  void searchFindsWhatTheButtonFinds();

 private:
  std::unique_ptr<TestWorkingDir> dir_;
  CallLog log_;
};

void CommandLineMatchesWindowTest::init() {
  dir_ = std::make_unique<TestWorkingDir>();
  QVERIFY(writeFile("a.sorv", kCatalogueA));
  QVERIFY(writeFile("b.sorv", kCatalogueB));
}

void CommandLineMatchesWindowTest::conversionWritesWhatTheButtonWrites_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("option");
  QTest::addColumn<QString>("importFile");
  QTest::newRow("CdCat") << "Command3"
                         << "--cdcat"
                         << "import_cdcat.txt";
  QTest::newRow("Disclib") << "Command2"
                           << "--disclib"
                           << "import_disclib.txt";
}

void CommandLineMatchesWindowTest::conversionWritesWhatTheButtonWrites() {
  QFETCH(QString, button);
  QFETCH(QString, option);
  QFETCH(QString, importFile);
  auto messages = std::make_unique<RecordingMessageBox>(log_);
  const RecordingMessageBox& shown = *messages;
  Form1 form(std::move(messages));  // owns the messages
  form.show();
  QVERIFY(sorvelin::testing::clickAndWait(form.findChild<QPushButton*>(button)));
  const QByteArray windowWrote = readFile(importFile);
  QVERIFY(!windowWrote.isEmpty());
  QVERIFY(QFile::remove(importFile));

  ProgramRun run;
  QVERIFY(runConverter({option}, run));
  QCOMPARE(run.status, 0);
  QCOMPARE(readFile(importFile), windowWrote);
  // The window's last box is the result; every one before it is a line on standard error.
  QVERIFY(!shown.shown.empty());
  const Message& result = shown.shown.back();
  QCOMPARE(result.kind, std::string("information"));
  QCOMPARE(bytesOf(run.out), bytesOf(result.text) + '\n');
  const QByteArray err = bytesOf(run.err);
  QList<QByteArray> errors = err.isEmpty() ? QList<QByteArray>() : err.chopped(1).split('\n');
  // After the lines that failed the bar check, the command line says how many did.
  qsizetype barChecks = 0;
  for (const Message& box : shown.shown) barChecks += box.text == "Komischer Fehler";
  if (barChecks > 0) {
    QVERIFY(!errors.isEmpty());
    QCOMPARE(errors.takeLast(),
             QByteArray("sorvelin-converter: ") +
                 (barChecks == 1
                      ? QByteArray("1 line failed the bar check; it was")
                      : QByteArray::number(barChecks) + " lines failed the bar check; each was") +
                 " written with an empty middle part");
  }
  QCOMPARE(errors.size(), qsizetype(shown.shown.size() - 1));
  for (qsizetype i = 0; i < errors.size(); ++i) {
    QVERIFY2(errors[i].startsWith("sorvelin-converter: "), errors[i].constData());
    QVERIFY2(errors[i].endsWith(": " + bytesOf(shown.shown[std::size_t(i)].text)),
             errors[i].constData());
  }
}

void CommandLineMatchesWindowTest::searchFindsWhatTheButtonFinds_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("a field") << "Label";
  QTest::newRow("empty") << "";
  QTest::newRow("bar") << "|";
  QTest::newRow("beyond ASCII") << QString::fromUtf8("\xc3\xa9");
  QTest::newRow("nowhere") << "nowhere";
}

void CommandLineMatchesWindowTest::searchFindsWhatTheButtonFinds() {
  QFETCH(QString, text);
  QByteArray windowFound;
  {
    Form1 form(std::make_unique<RecordingMessageBox>(log_));
    form.show();
    const sorvelin::testing::Form1Probe c(form);
    QVERIFY(sorvelin::testing::search(c, text));
    auto* rows = qobject_cast<ByteListModel*>(c.list1->model());
    QVERIFY(rows);
    for (int row = 0; row < rows->rowCount(); ++row)
      windowFound += bytesOf(rows->bytesAt(row)) + "\r\n";
  }
  // The bytes the window searched for: the text in the system's code page.
  ProgramRun run;
  QVERIFY(runConverter({"--search", text}, run));
  QCOMPARE(run.status, 0);
  QCOMPARE(bytesOf(run.err), QByteArray());
  QCOMPARE(bytesOf(run.out), windowFound);
  if (text != "nowhere") QVERIFY(!run.out.empty());
}

QTEST_MAIN(CommandLineMatchesWindowTest)
#include "command_line_matches_window_test.moc"
