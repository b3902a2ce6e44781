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
#include "window_run.h"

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
  void unknownNamesAreRefused();
  void namesTheLineRulesCannotWorkInAreRefused_data();
  void namesTheLineRulesCannotWorkInAreRefused();
  void encodeNeverPutsAStandInForAMissingCharacter_data();
  void encodeNeverPutsAStandInForAMissingCharacter();
  void windowWarnsBeforeTheEmptyResultOfATextTheCodePageCannotHold();
  void codePageThatCannotBeRememberedIsUsedAndTheWindowSaysSo();
  void codePageGivenIsRememberedAndUnknownOnesAreNot();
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

void CodePageTest::unknownNamesAreRefused() {
  for (const char* name : {"no-such-page", "", "\xe4"})
    QVERIFY2(!CodePage::named(QString::fromLatin1(name)), name);
  QCOMPARE(CodePage::named(QStringLiteral("cp850"))->name(), QStringLiteral("IBM850"));
}

void CodePageTest::namesTheLineRulesCannotWorkInAreRefused_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("usable");
  // Each byte of the line rules is another byte, or more than one.
  QTest::newRow("utf-16") << "utf-16" << false;
  QTest::newRow("UTF-32") << "UTF-32" << false;
  QTest::newRow("EBCDIC") << "ibm-1047" << false;
  // The line rule bytes are themselves, but other characters are written with them.
  QTest::newRow("ISO-2022-JP") << "ISO-2022-JP" << false;
  QTest::newRow("UTF-7") << "UTF-7" << false;
  QTest::newRow("Shift_JIS") << "Shift_JIS" << false;
  QTest::newRow("Big5") << "Big5" << false;
  QTest::newRow("windows-1252") << "windows-1252" << true;
  QTest::newRow("cp850") << "cp850" << true;
  QTest::newRow("utf-8") << "utf-8" << true;
  QTest::newRow("EUC-JP") << "EUC-JP" << true;
  QTest::newRow("koi8-r") << "koi8-r" << true;
}

void CodePageTest::namesTheLineRulesCannotWorkInAreRefused() {
  QFETCH(QString, name);
  QFETCH(bool, usable);
  CodePage::Refusal refusal = CodePage::Refusal::kUnknown;
  QCOMPARE(CodePage::named(name, refusal).has_value(), usable);
  if (!usable) QCOMPARE(refusal, CodePage::Refusal::kNotAsciiCompatible);
  for (const QString& common : CodePage::commonNames())
    QVERIFY2(CodePage::named(common), qPrintable(common));
}

void CodePageTest::encodeNeverPutsAStandInForAMissingCharacter_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("text");
  QTest::addColumn<uint>("missing");  // the first character it cannot write
  QTest::newRow("a converter that writes \"?\"")
      << "iso-8859-1" << QStringLiteral(u"what€") << 0x20acu;
  QTest::newRow("one that reports it") << "cp850" << QStringLiteral(u"€") << 0x20acu;
  QTest::newRow("a surrogate pair, the first of two")
      << "windows-1252" << QStringLiteral(u"Mü\U0001F600∞") << 0x1f600u;
  QTest::newRow("late in a long text")
      << "iso-8859-15" << QString(5000, QLatin1Char('a')) + QStringLiteral(u"Ж") << 0x416u;
}

void CodePageTest::encodeNeverPutsAStandInForAMissingCharacter() {
  QFETCH(QString, name);
  QFETCH(QString, text);
  QFETCH(uint, missing);
  const std::optional<CodePage> page = CodePage::named(name);
  QVERIFY(page);
  QCOMPARE(page->encode(text), std::nullopt);
  QCOMPARE(page->firstMissingCharacter(text), std::optional<char32_t>(missing));
  const QString held = QStringLiteral(u"Müller");
  QVERIFY(page->encode(held));
  QCOMPARE(page->firstMissingCharacter(held), std::nullopt);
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

void CodePageTest::codePageGivenIsRememberedAndUnknownOnesAreNot() {
  QSettings(QSettings::NativeFormat, QSettings::UserScope, "sorvelin", "sorvelin-converter")
      .clear();
  QVERIFY(sorvelin::chooseCatalogueCodePage(std::nullopt).page.isSystem());

  const sorvelin::CodePageChoice given = sorvelin::chooseCatalogueCodePage("windows-1252");
  QVERIFY(!given.unusableName);
  QCOMPARE(given.page.name(), QStringLiteral("windows-1252"));
  // A later start without the option reads the catalogues in it.
  QCOMPARE(sorvelin::chooseCatalogueCodePage(std::nullopt).page.name(),
           QStringLiteral("windows-1252"));

  const sorvelin::CodePageChoice unknown = sorvelin::chooseCatalogueCodePage("klingon");
  QCOMPARE(unknown.unusableName, std::optional<std::string>("klingon"));
  QVERIFY(unknown.page.isSystem());
  QCOMPARE(sorvelin::chooseCatalogueCodePage(std::nullopt).page.name(),
           QStringLiteral("windows-1252"));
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
#include "code_page_test.moc"
