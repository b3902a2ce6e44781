// Catalogues written in another code page than the system's: the search finds their lines by
// letters typed as Unicode and List1 shows them with the right letters, while the import files
// stay the catalogue's bytes; the code page chosen is remembered.
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "catalogue_code_page.h"
#include "code_page.h"
#include "fakes.h"
#include "form1.h"
#include "test_working_dir.h"
#include "window_run.h"

using sorvelin::CodePage;
using sorvelin::Form1;
using sorvelin::testing::CallLog;
using sorvelin::testing::readFile;
using sorvelin::testing::RecordingMessageBox;
using sorvelin::testing::TestWorkingDir;
using sorvelin::testing::writeFile;

namespace {

// A catalogue line with letters beyond ASCII, as Unicode.
const QString kLine = QStringLiteral(u"Müller|Bücher für Öl|C:\\Grüße\\ß.txt|1");

// The line in `page`'s bytes, followed by CR LF, and a line of ASCII only.
std::string catalogueIn(const CodePage& page) {
  return page.encode(kLine).value() + "\r\nplain|ascii|C:\\x|2\r\n";
}

}  // namespace

class CodePageTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void findsAndShowsLettersInTheCataloguesCodePage_data();
  void findsAndShowsLettersInTheCataloguesCodePage();
  void unknownNamesAreRefused();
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
  form.findChild<QLineEdit*>("Text1")->setText(QStringLiteral(u"für Öl"));
  QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
  const QAbstractItemModel& results = *form.findChild<QListView*>("List1")->model();
  QCOMPARE(results.rowCount(), 1);
  QCOMPARE(results.index(0, 0).data().toString(), kLine);

  // The import file holds the catalogue's own bytes, as without a code page.
  QTest::mouseClick(form.findChild<QPushButton*>("Command2"), Qt::LeftButton);
  const QByteArray written = readFile("import_disclib.txt");
  Form1 plain(std::make_unique<RecordingMessageBox>(log));
  QTest::mouseClick(plain.findChild<QPushButton*>("Command2"), Qt::LeftButton);
  QCOMPARE(readFile("import_disclib.txt"), written);
  QVERIFY(written.startsWith("\"" + muellerBytes + "\"|"));
}

void CodePageTest::unknownNamesAreRefused() {
  for (const char* name : {"no-such-page", "", "\xe4"})
    QVERIFY2(!CodePage::named(QString::fromLatin1(name)), name);
  QCOMPARE(CodePage::named(QStringLiteral("cp850"))->name(), QStringLiteral("IBM850"));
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
  QStringList warnings;
  QString shown;
  QTimer poll;
  poll.setInterval(10);
  connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      warnings << box->text();
      box->button(QMessageBox::Ok)->click();
      return;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<Form1*>(widget);
      if (!form || !form->isVisible() || warnings.isEmpty()) continue;
      form->findChild<QLineEdit*>("Text1")->setText(QStringLiteral(u"Müller"));
      QTest::mouseClick(form->findChild<QPushButton*>("Command1"), Qt::LeftButton);
      shown = form->findChild<QListView*>("List1")->model()->index(0, 0).data().toString();
      form->close();
    }
  });
  poll.start();
  const int status = sorvelin::runWindow(
      sorvelin::CommandLine{}, [](const QString&) { return QString(); }, choice);
  QCOMPARE(status, 0);
  QCOMPARE(warnings, QStringList(QString::fromStdString(sorvelin::unusableCodePageText(choice))));
  // The window goes on in the system's code page, UTF-8.
  QCOMPARE(shown, QStringLiteral(u"Müller|x|C:\\y|1"));
}

QTEST_MAIN(CodePageTest)
#include "code_page_test.moc"
