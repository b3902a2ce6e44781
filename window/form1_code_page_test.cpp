// Catalogues written in another code page than the system's: the search finds their lines by
// letters typed as Unicode and List1 shows them with the right letters, while the import files
// stay the catalogue's bytes; the code page chosen is remembered.
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "catalogue_code_page.h"
#include "code_page.h"
#include "fakes.h"
#include "form1.h"
#include "form1_probe.h"
#include "test_working_dir.h"
#include "window_start.h"

using sorvelin::CodePage;
using sorvelin::Form1;
using sorvelin::testing::CallLog;
using sorvelin::testing::clickAndWait;
using sorvelin::testing::Form1Probe;
using sorvelin::testing::readFile;
using sorvelin::testing::RecordingMessageBox;
using sorvelin::testing::search;
using sorvelin::testing::ShownMessageBoxes;
using sorvelin::testing::TestWorkingDir;
using sorvelin::testing::writeFile;

namespace {

// A catalogue line with letters beyond ASCII, as Unicode.
const QString kLine = QStringLiteral(u"Müller|Bücher für Öl|C:\\Grüße\\ß.txt|1");

// The line in `page`'s bytes, followed by CR LF, and a line of ASCII only.
std::string catalogueIn(const CodePage& page) {
  return page.encode(kLine).value() + "\r\nplain|ascii|C:\\x|2\r\n";
}

// What a window run with a code page choice showed: its status, the text of each message box,
// and the first row that a search for "Müller" listed once the boxes were closed.
struct WindowRun {
  int status = -1;
  QStringList warnings;
  QString shown;
};

WindowRun runWindowAndSearchMueller(const sorvelin::CodePageChoice& choice) {
  WindowRun run;
  bool searched = false;  // the search waits for its end, meanwhile taking this look again
  const ShownMessageBoxes boxes([&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<Form1*>(widget);
      if (!form || !form->isVisible() || boxes.boxes().empty() || searched) continue;
      searched = true;
      const Form1Probe c(*form);
      QVERIFY(search(c, QStringLiteral(u"Müller")));
      run.shown = c.list1->model()->index(0, 0).data().toString();
      form->close();
    }
  });
  run.status = sorvelin::runWindow(
      sorvelin::CommandLine{}, [](const QString&) { return QString(); }, choice);
  run.warnings = boxes.texts();
  return run;
}

}  // namespace

class CodePageTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void findsAndShowsLettersInTheCataloguesCodePage_data();
  void findsAndShowsLettersInTheCataloguesCodePage();
  void windowWarnsBeforeTheEmptyResultOfATextTheCodePageCannotHold();
  void codePageThatCannotBeRememberedIsUsedAndTheWindowSaysSo();
  void windowWarnsOfAnUnknownCodePageAndGoesOn();

 private:
  QTemporaryDir config_;
};

void CodePageTest::initTestCase() {
  QVERIFY(config_.isValid());
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
}

void CodePageTest::findsAndShowsLettersInTheCataloguesCodePage_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("muellerBytes");  // "Müller" as that code page writes it
  QTest::newRow("windows-1252") << "windows-1252" << QByteArray("M\xfcller");
  QTest::newRow("iso-8859-15") << "iso-8859-15" << QByteArray("M\xfcller");
  QTest::newRow("cp850") << "cp850" << QByteArray("M\x81ller");
  QTest::newRow("utf-8") << "utf-8" << QByteArray("M\xc3\xbcller");
}

void CodePageTest::findsAndShowsLettersInTheCataloguesCodePage() {
  QFETCH(QString, name);
  QFETCH(QByteArray, muellerBytes);
  const std::optional<CodePage> page = CodePage::named(name);
  QVERIFY(page);
  TestWorkingDir dir;
  const std::string catalogue = catalogueIn(*page);
  QVERIFY(catalogue.starts_with(muellerBytes.toStdString() + "|"));
  QVERIFY(writeFile("a.sorv", catalogue));

  CallLog log;
  Form1 form(std::make_unique<RecordingMessageBox>(log), *page);
  const Form1Probe c(form);
  QVERIFY(search(c, QStringLiteral(u"für Öl")));
  const QAbstractItemModel& results = *c.list1->model();
  QCOMPARE(results.rowCount(), 1);
  QCOMPARE(results.index(0, 0).data().toString(), kLine);

  // The import file holds the catalogue's own bytes, as without a code page.
  QVERIFY(clickAndWait(c.command2));
  const QByteArray written = readFile("import_disclib.txt");
  Form1 plain(std::make_unique<RecordingMessageBox>(log));
  QVERIFY(clickAndWait(Form1Probe(plain).command2));
  QCOMPARE(readFile("import_disclib.txt"), written);
  QVERIFY(written.startsWith("\"" + muellerBytes + "\"|"));
}

void CodePageTest::windowWarnsBeforeTheEmptyResultOfATextTheCodePageCannotHold() {
  TestWorkingDir dir;
  QVERIFY(writeFile("a.sorv", "what?|x|X:\\q|r\r\n"));
  CallLog log;
  auto messages = std::make_unique<RecordingMessageBox>(log);
  RecordingMessageBox& shown = *messages;
  Form1 form(std::move(messages), *CodePage::named(QStringLiteral("iso-8859-1")));
  const Form1Probe c(form);
  const QAbstractItemModel& results = *c.list1->model();
  QVERIFY(search(c, QStringLiteral("what")));
  QCOMPARE(results.rowCount(), 1);
  QVERIFY(shown.shown.empty());

  QVERIFY(search(c, QStringLiteral(u"what€")));
  QCOMPARE(results.rowCount(), 0);
  QCOMPARE(shown.shown.size(), std::size_t(1));
  QCOMPARE(shown.shown.front().kind, std::string("warning"));
  QCOMPARE(QString::fromStdString(shown.shown.front().text),
           QStringLiteral(u"\"€\" (U+20AC) in the search text is not in code page ISO-8859-1: no "
                          u"catalogue line can hold it, so nothing is found"));
  // The warning comes first, then the search empties the list.
  QCOMPARE(log.front(), std::string("message warning"));
}

void CodePageTest::codePageThatCannotBeRememberedIsUsedAndTheWindowSaysSo() {
  TestWorkingDir dir;
  QVERIFY(writeFile("a.sorv", "M\xfcller|x|C:\\y|1\r\n"));
  QVERIFY(writeFile("config-file", ""));
  const QString configHome = QDir::currentPath() + QStringLiteral("/config-file");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
  const sorvelin::CodePageChoice choice = sorvelin::chooseCatalogueCodePage("windows-1252");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
  QCOMPARE(choice.page.name(), QStringLiteral("windows-1252"));
  QCOMPARE(QString::fromStdString(choice.notRemembered),
           "cannot write \"" + configHome + "/sorvelin/sorvelin-converter.conf\": Not a directory");

  const WindowRun run = runWindowAndSearchMueller(choice);
  QCOMPARE(run.status, 0);
  QCOMPARE(run.warnings, QStringList(QString::fromStdString(sorvelin::notRememberedText(choice))));
  // Read in the code page given, all the same.
  QCOMPARE(run.shown, QStringLiteral(u"Müller|x|C:\\y|1"));
}

void CodePageTest::windowWarnsOfAnUnknownCodePageAndGoesOn() {
  TestWorkingDir dir;
  QVERIFY(writeFile("a.sorv", "M\xc3\xbcller|x|C:\\y|1\r\n"));
  sorvelin::CodePageChoice choice;
  choice.unusableName = "klingon";
  const WindowRun run = runWindowAndSearchMueller(choice);
  QCOMPARE(run.status, 0);
  QCOMPARE(run.warnings,
           QStringList(QString::fromStdString(sorvelin::unusableCodePageText(choice))));
  // The window goes on in the system's code page, UTF-8.
  QCOMPARE(run.shown, QStringLiteral(u"Müller|x|C:\\y|1"));
}

QTEST_MAIN(CodePageTest)
#include "form1_code_page_test.moc"
