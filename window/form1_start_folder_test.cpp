// The folder the program starts in: given on the command line (a folder, or a catalogue file
// for its folder), or asked for with the folder chooser, which remembers the last choice.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "command_line.h"
#include "exit_status.h"
#include "fakes.h"
#include "folder_chooser.h"
#include "form1.h"
#include "form1_probe.h"
#include "start_folder.h"
#include "test_working_dir.h"
#include "user_settings.h"
#include "window_start.h"

using sorvelin::CommandLine;
using sorvelin::Form1;
using sorvelin::testing::TestWorkingDir;
using sorvelin::testing::writeFile;

namespace {

// The catalogue files of the working directory's window, as its list shows them.
QStringList listedCatalogues(Form1& form) {
  return sorvelin::testing::rows(*sorvelin::testing::Form1Probe(form).datei1);
}

// A working directory with one catalogue file and a folder "sub" of two.
void writeFolders() {
  QVERIFY(writeFile("top.sorv", "T|t|C:\\t|1\r\n"));
  QVERIFY(QDir().mkdir("sub"));
  QVERIFY(writeFile("sub/b.sorv", "B|b|C:\\b|1\r\n"));
  QVERIFY(writeFile("sub/a.sorv", "A|a|C:\\a|1\r\n"));
  QVERIFY(writeFile("sub/notes.txt", "not a catalogue\r\n"));
  QCOMPARE(::symlink("sub/a.sorv", "link.sorv"), 0);
}

// A folder chooser that gives `answer` and notes what it was offered.
struct StubChooser {
  QString answer;
  QStringList offered;
  sorvelin::FolderChooser chooser() {
    return [this](const QString& start) {
      offered << start;
      return answer;
    };
  }
};

// The Form1 among the top-level widgets, or null.
Form1* openForm() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<Form1*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

}  // namespace

class StartFolderTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  void windowListsTheFolderGiven_data();
  void windowListsTheFolderGiven();
  void cancelledChooserQuitsQuietly();
  void chosenFolderIsOpenedAndRemembered();
  void folderGivenAsksNothing_data();
  void folderGivenAsksNothing();
  void dialogOffersTheStartFolderAndGivesTheChoice_data();
  void dialogOffersTheStartFolderAndGivesTheChoice();

 private:
  QString settingsFile() const { return config_.path() + "/sorvelin/sorvelin-converter.conf"; }
  // Runs the window as the program does after its folder step, closing it as soon as it is
  // shown; returns the exit status and what the window listed.
  int runAndClose(const CommandLine& line, const sorvelin::FolderChooser& chooser,
                  QStringList& listed);

  QTemporaryDir config_;  // the user's settings while the tests run
  std::unique_ptr<TestWorkingDir> dir_;
};

void StartFolderTest::initTestCase() {
  QVERIFY(config_.isValid());
  // The user's own settings are never touched.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
  QCOMPARE(sorvelin::UserSettings().fileName(), settingsFile());
  // The desktop's own dialog cannot be driven from here; Qt's is the same dialog otherwise.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void StartFolderTest::init() {
  sorvelin::UserSettings().clear();
  dir_ = std::make_unique<TestWorkingDir>();
  writeFolders();
}

void StartFolderTest::cleanup() { dir_.reset(); }

int StartFolderTest::runAndClose(const CommandLine& line, const sorvelin::FolderChooser& chooser,
                                 QStringList& listed) {
  QTimer closer;
  closer.setInterval(10);
  connect(&closer, &QTimer::timeout, [&] {
    if (Form1* form = openForm()) {
      listed = listedCatalogues(*form);
      form->close();
    }
  });
  closer.start();
  return sorvelin::runWindow(line, chooser, sorvelin::CodePageChoice{});
}

void StartFolderTest::windowListsTheFolderGiven_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("folder");  // the working directory afterwards, below the test's
  QTest::addColumn<QStringList>("catalogues");
  const QStringList sub({"a.sorv", "b.sorv"});
  const QStringList top({"link.sorv", "top.sorv"});
  QTest::newRow("folder") << "sub"
                          << "/sub" << sub;
  QTest::newRow("folder with a slash") << "sub/"
                                       << "/sub" << sub;
  QTest::newRow("this folder") << "."
                               << "" << top;
  QTest::newRow("catalogue file") << "sub/b.sorv"
                                  << "/sub" << sub;
  QTest::newRow("catalogue file here") << "top.sorv"
                                       << "" << top;
  QTest::newRow("other file") << "sub/notes.txt"
                              << "/sub" << sub;
  // The folder the link is in, which the file manager showed, not the one it points into.
  QTest::newRow("link to a catalogue file") << "link.sorv"
                                            << "" << top;
}

void StartFolderTest::windowListsTheFolderGiven() {
  QFETCH(QString, path);
  QFETCH(QString, folder);
  QFETCH(QStringList, catalogues);
  const QString start = QDir::currentPath();
  std::string error;
  QVERIFY(sorvelin::enterStartFolder(QFile::encodeName(path).toStdString(), error));
  QVERIFY(error.empty());
  QCOMPARE(QDir::currentPath(), start + folder);
  sorvelin::testing::CallLog log;
  Form1 form(std::make_unique<sorvelin::testing::RecordingMessageBox>(log));
  QCOMPARE(listedCatalogues(form), catalogues);
}

void StartFolderTest::cancelledChooserQuitsQuietly() {
  const QString start = QDir::currentPath();
  StubChooser stub;  // answers nothing, as a cancelled dialog does
  CommandLine line;
  line.chooseFolder = true;
  QStringList listed;
  QCOMPARE(runAndClose(line, stub.chooser(), listed), sorvelin::kExitOk);
  QCOMPARE(stub.offered, QStringList({QDir::homePath()}));
  QVERIFY2(listed.isEmpty(), "a window was opened");
  QCOMPARE(QDir::currentPath(), start);
  QVERIFY(!sorvelin::UserSettings().contains("lastFolder"));
}

void StartFolderTest::chosenFolderIsOpenedAndRemembered() {
  const QString sub = QDir::current().absoluteFilePath("sub");
  StubChooser stub{sub, {}};
  CommandLine line;
  line.chooseFolder = true;
  QStringList listed;
  QCOMPARE(runAndClose(line, stub.chooser(), listed), sorvelin::kExitOk);
  QCOMPARE(listed, QStringList({"a.sorv", "b.sorv"}));
  QCOMPARE(QDir::currentPath(), sub);
  QCOMPARE(sorvelin::UserSettings().value("lastFolder").toString(), sub);
  QVERIFY(QFile::exists(settingsFile()));

  // The next start offers the folder chosen, and remembers the next choice.
  const QString top = QDir(sub + "/..").canonicalPath();
  stub.answer = top;
  QCOMPARE(runAndClose(line, stub.chooser(), listed), sorvelin::kExitOk);
  QCOMPARE(stub.offered, QStringList({QDir::homePath(), sub}));
  QCOMPARE(listed, QStringList({"link.sorv", "top.sorv"}));
  QCOMPARE(sorvelin::UserSettings().value("lastFolder").toString(), top);
}

void StartFolderTest::folderGivenAsksNothing_data() {
  QTest::addColumn<bool>("chooseFolder");
  QTest::addColumn<QString>("folder");  // the program has already entered it; "" for none
  QTest::newRow("--choose-folder sub") << true << "sub";
  QTest::newRow("--choose-folder sub/a.sorv") << true << "sub/a.sorv";
  QTest::newRow("sub") << false << "sub";
  QTest::newRow("nothing") << false << "";
}

void StartFolderTest::folderGivenAsksNothing() {
  QFETCH(bool, chooseFolder);
  QFETCH(QString, folder);
  CommandLine line;
  line.chooseFolder = chooseFolder;
  if (!folder.isEmpty()) {
    line.folder = QFile::encodeName(folder).toStdString();
    std::string error;
    QVERIFY(sorvelin::enterStartFolder(*line.folder, error));
  }
  StubChooser stub{QStringLiteral("/"), {}};
  QStringList listed;
  QCOMPARE(runAndClose(line, stub.chooser(), listed), sorvelin::kExitOk);
  QVERIFY(stub.offered.isEmpty());
  QCOMPARE(listed, folder.isEmpty() ? QStringList({"link.sorv", "top.sorv"})
                                    : QStringList({"a.sorv", "b.sorv"}));
  QVERIFY(!sorvelin::UserSettings().contains("lastFolder"));
}

void StartFolderTest::dialogOffersTheStartFolderAndGivesTheChoice_data() {
  QTest::addColumn<bool>("accept");
  QTest::newRow("folder chosen") << true;
  QTest::newRow("cancelled") << false;
}

void StartFolderTest::dialogOffersTheStartFolderAndGivesTheChoice() {
  QFETCH(bool, accept);
  const QString top = QDir::currentPath();
  const QString sub = QDir::current().absoluteFilePath("sub");
  QString offered;
  QString title;
  bool foldersOnly = false;
  QTimer poll;
  poll.setInterval(10);
  connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    offered = dialog->directory().absolutePath();
    title = dialog->windowTitle();
    foldersOnly = dialog->fileMode() == QFileDialog::Directory &&
                  dialog->testOption(QFileDialog::ShowDirsOnly);
    if (accept) {
      dialog->setDirectory(sub);
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own is protected
    } else {
      dialog->reject();
    }
  });
  poll.start();
  const QString chosen = sorvelin::chooseFolderWithDialog(top);
  poll.stop();

  QCOMPARE(offered, top);
  QCOMPARE(title, QStringLiteral("Choose the folder of the catalogues"));
  QVERIFY(foldersOnly);
  QCOMPARE(chosen, accept ? sub : QString());
}

QTEST_MAIN(StartFolderTest)
#include "form1_start_folder_test.moc"
