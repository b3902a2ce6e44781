// Qt's own texts in the user's language: with Qt's translations installed, the dialogs Qt
// draws (the folder chooser, the buttons of a box, the progress box's Cancel) speak the
// locale's language, while the window's own captions stay as they are.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <cstdlib>
#include <memory>

#include "form1.h"
#include "form1_probe.h"
#include "operation_progress_dialog.h"
#include "qt_translations.h"
#include "test_working_dir.h"

using sorvelin::installQtTranslations;
using sorvelin::testing::Form1Probe;

namespace {

// Whether Qt's translations for `language` ("de") are installed where Qt looks for them.
bool translationsInstalled(const QString& language) {
  return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qt_" + language +
                       ".qm");
}

// The texts of Qt's that a user of the window meets, as they are now.
struct QtTexts {
  QString boxCancel;       // a message box's or dialog's Cancel
  QString progressCancel;  // the progress box's Cancel
  QString chooserLookIn;   // the folder chooser's "Look in:"
};

QtTexts qtTexts() {
  QtTexts texts;
  QDialogButtonBox buttons(QDialogButtonBox::Cancel);
  texts.boxCancel = buttons.button(QDialogButtonBox::Cancel)->text();
  QWidget parent;
  sorvelin::OperationProgressDialog progress(parent, QStringLiteral("Converting to CdCat"));
  for (QPushButton* button : progress.findChildren<QPushButton*>())
    texts.progressCancel = button->text();
  QFileDialog chooser;
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  texts.chooserLookIn = chooser.labelText(QFileDialog::LookIn);
  return texts;
}

}  // namespace

class QtTranslationsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void cleanup();
  void qtsTextsComeInTheLocalesLanguage_data();
  void qtsTextsComeInTheLocalesLanguage();
  void theUsersLocaleIsTaken();
  void theWindowsOwnTextsStay();
};

void QtTranslationsTest::cleanup() {
  for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
}

void QtTranslationsTest::qtsTextsComeInTheLocalesLanguage_data() {
  QTest::addColumn<QLocale>("locale");
  QTest::addColumn<bool>("installed");  // whether a translation is to be taken
  QTest::addColumn<QString>("boxCancel");
  QTest::addColumn<QString>("progressCancel");
  QTest::addColumn<QString>("chooserLookIn");
  QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << true << "Abbrechen"
                          << "Abbrechen"
                          << "Suchen in:";
  // Only the language counts: Qt has one German for every country.
  QTest::newRow("Austrian German")
      << QLocale(QLocale::German, QLocale::Austria) << true << "Abbrechen"
      << "Abbrechen"
      << "Suchen in:";
  QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << true << "Annuler"
                          << "Annuler"
                          << "Voir dans :";
  // A language Qt has no translation for keeps Qt's English.
  QTest::newRow("Esperanto") << QLocale(QLocale::Esperanto) << false << "Cancel"
                             << "Cancel"
                             << "Look in:";
}

void QtTranslationsTest::qtsTextsComeInTheLocalesLanguage() {
  QFETCH(QLocale, locale);
  QFETCH(bool, installed);
  QFETCH(QString, boxCancel);
  QFETCH(QString, progressCancel);
  QFETCH(QString, chooserLookIn);
  const QString language = locale.name().section(QLatin1Char('_'), 0, 0);
  if (installed && !translationsInstalled(language))
    QSKIP("Qt's translations are not installed (the package qt6-translations-l10n)");

  QCOMPARE(installQtTranslations(*qApp, locale), installed);
  const QtTexts texts = qtTexts();
  QCOMPARE(texts.boxCancel, boxCancel);
  QCOMPARE(texts.progressCancel, progressCancel);
  QCOMPARE(texts.chooserLookIn, chooserLookIn);
}

// The locale the window program starts with is the user's, from the environment (set below,
// before the application object).
void QtTranslationsTest::theUsersLocaleIsTaken() {
  if (!translationsInstalled(QStringLiteral("de")))
    QSKIP("Qt's translations are not installed (the package qt6-translations-l10n)");
  QCOMPARE(QLocale().language(), QLocale::German);
  QVERIFY(installQtTranslations(*qApp, QLocale()));
  QCOMPARE(qtTexts().progressCancel, QStringLiteral("Abbrechen"));
}

void QtTranslationsTest::theWindowsOwnTextsStay() {
  if (!translationsInstalled(QStringLiteral("de")))
    QSKIP("Qt's translations are not installed (the package qt6-translations-l10n)");
  sorvelin::testing::TestWorkingDir dir;
  QVERIFY(installQtTranslations(*qApp, QLocale()));
  sorvelin::Form1 form;
  Form1Probe c(form);
  QVERIFY(c.found());
  QCOMPARE(form.windowTitle(), QStringLiteral("Sorvelin Converter 1.0"));
  QCOMPARE(c.command1->text(), QStringLiteral("&Search"));
  QCOMPARE(c.command2->text(), QStringLiteral("Convert to &Disclib Importfile"));
  QCOMPARE(c.command3->text(), QStringLiteral("Convert to &CdCat Importfile"));
  QCOMPARE(c.command4->text(), QStringLiteral("&About"));
}

int main(int argc, char** argv) {
  // A German user's session, as the locale of the application to come.
  ::setenv("LANG", "de_DE.UTF-8", 1);
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  ::unsetenv("LANGUAGE");
  QApplication app(argc, argv);
  QtTranslationsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "qt_translations_test.moc"
