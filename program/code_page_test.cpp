// The code pages the catalogues may be written in: which names are taken, that a text is never
// written with a stand-in for a character the page lacks, and that the page given is
// remembered for later starts while an unknown one is not, in the settings of the test's own
// desktop folders.
#include <QSettings>
#include <QTest>
#include <optional>
#include <string>

#include "catalogue_code_page.h"
#include "code_page.h"

using sorvelin::CodePage;

class CodePageTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void unknownNamesAreRefused();
  void namesTheLineRulesCannotWorkInAreRefused_data();
  void namesTheLineRulesCannotWorkInAreRefused();
  void encodeNeverPutsAStandInForAMissingCharacter_data();
  void encodeNeverPutsAStandInForAMissingCharacter();
  void codePageGivenIsRememberedAndUnknownOnesAreNot();
};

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

QTEST_MAIN(CodePageTest)
#include "code_page_test.moc"
