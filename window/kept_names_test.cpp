// The names beside the import files, in the window: a conversion there removes the leftover
// that a conversion killed by SIGKILL left and keeps every name a user may give a file; the
// catalogue list never shows a temporary, and a search never reads one.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "fakes.h"
#include "form1.h"
#include "form1_probe.h"
#include "import_file.h"
#include "temporary_name.h"
#include "test_working_dir.h"

using sorvelin::Form1;
using sorvelin::ImportFile;
using sorvelin::isTemporaryNameOf;
using sorvelin::TemporaryFile;
using sorvelin::testing::CallLog;
using sorvelin::testing::clickAndWait;
using sorvelin::testing::Form1Probe;
using sorvelin::testing::readFile;
using sorvelin::testing::RecordingMessageBox;
using sorvelin::testing::rows;
using sorvelin::testing::search;
using sorvelin::testing::TestWorkingDir;
using sorvelin::testing::writeFile;

namespace {

const std::string kCatalogueLine = "disc|label|C:\\some\\path\\file.ext|123|date\r\n";
// A line that the catalogue lacks: found only by a search that reads a temporary.
const std::string kTemporaryLine = "needle|in|C:\\a\\temporary|1|date\r\n";

// Names a user may give files beside the import files: backups (the import file's name, a dot
// and six letters or digits among them), hidden files, and names that come close to a
// temporary's.
const char* const kKeptNames[] = {
    "import_cdcat.txt.backup",       "import_disclib.txt.old123",        "import_cdcat.txt.2024v2",
    "import_disclib.txt.Xa3k9Q",     "import_cdcat.txt.sorvelin",        ".import_cdcat.txt.Xa3k9Q",
    ".import_disclib.txt.sorvelin-", ".import_cdcat.txt.sorvelin-Xa3k9",
};

// The names in the working directory, hidden ones too.
QStringList folder() {
  return QDir(".").entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The temporaries of import file `name` in the working directory.
QStringList temporariesOf(const QString& name) {
  QStringList found;
  for (const QString& entry : folder())
    if (isTemporaryNameOf(entry.toStdString(), name.toStdString())) found << entry;
  return found;
}

// Leaves in the working directory what a conversion killed by SIGKILL while it writes import
// file `name` under a temporary name leaves there: the temporary, which no process holds,
// holding `bytes`. Returns its name, empty when the child could not make it.
QString leaveTemporaryBySigkill(const QString& name, const std::string& bytes) {
  const pid_t pid = ::fork();
  if (pid < 0) return QString();
  if (pid == 0) {
    ImportFile file(TemporaryFile::kNamed);
    int errnum = 0;
    if (!file.create(name.toStdString(), errnum)) ::_exit(1);
    ::raise(SIGKILL);
    ::_exit(2);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
    return QString();
  const QStringList left = temporariesOf(name);
  if (left.size() != 1 || !writeFile(left[0].toStdString(), bytes)) return QString();
  return left[0];
}

}  // namespace

class KeptNamesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void cleanup();

  void conversionRemovesItsLeftoverAndKeepsTheUsersNames_data();
  void conversionRemovesItsLeftoverAndKeepsTheUsersNames();
  void searchAndListLeaveTemporariesAlone();

 private:
  // A shown window on the working directory, whose messages are recorded.
  std::unique_ptr<Form1> shownForm();

  std::unique_ptr<TestWorkingDir> dir_;
  CallLog log_;
  RecordingMessageBox* messages_ = nullptr;  // owned by the window
};

void KeptNamesTest::init() {
  dir_ = std::make_unique<TestWorkingDir>();
  QVERIFY(writeFile("a.sorv", kCatalogueLine));
  for (const char* name : kKeptNames) QVERIFY(writeFile(name, std::string("kept: ") + name));
}

void KeptNamesTest::cleanup() { dir_.reset(); }

std::unique_ptr<Form1> KeptNamesTest::shownForm() {
  auto messages = std::make_unique<RecordingMessageBox>(log_);
  messages_ = messages.get();
  auto form = std::make_unique<Form1>(std::move(messages));
  form->show();
  if (!QTest::qWaitForWindowExposed(form.get())) qWarning("the window was not shown");
  return form;
}

void KeptNamesTest::conversionRemovesItsLeftoverAndKeepsTheUsersNames_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("importFile");
  QTest::newRow("Disclib") << "Command2"
                           << "import_disclib.txt";
  QTest::newRow("CdCat") << "Command3"
                         << "import_cdcat.txt";
}

void KeptNamesTest::conversionRemovesItsLeftoverAndKeepsTheUsersNames() {
  QFETCH(QString, button);
  QFETCH(QString, importFile);
  const QString leftover = leaveTemporaryBySigkill(importFile, kTemporaryLine);
  QVERIFY2(!leftover.isEmpty(), "no temporary was left by SIGKILL");
  QVERIFY2(leftover.startsWith('.'), qPrintable(leftover));
  auto form = shownForm();

  QVERIFY(clickAndWait(form->findChild<QPushButton*>(button)));

  QVERIFY(!messages_->shown.empty());
  QCOMPARE(messages_->shown.back().title, std::string("Log"));
  QCOMPARE(temporariesOf(importFile), QStringList());
  for (const char* name : kKeptNames) {
    QVERIFY2(QFile::exists(name), name);
    QCOMPARE(readFile(name), QByteArray("kept: ") + name);
  }
  QStringList expected{"a.sorv", importFile};
  for (const char* name : kKeptNames) expected << name;
  expected.sort();
  QCOMPARE(folder(), expected);
}

void KeptNamesTest::searchAndListLeaveTemporariesAlone() {
  const QString leftover = leaveTemporaryBySigkill("import_cdcat.txt", kTemporaryLine);
  QVERIFY2(!leftover.isEmpty(), "no temporary was left by SIGKILL");
  // A hidden file is no catalogue, even with a catalogue's ending.
  QVERIFY(writeFile(".import_cdcat.txt.sorv", kTemporaryLine));
  auto form = shownForm();
  const Form1Probe c(*form);
  QVERIFY(c.found());

  QCOMPARE(rows(*c.datei1), QStringList{"a.sorv"});
  QVERIFY(search(c, "needle"));
  QCOMPARE(c.list1->model()->rowCount(), 0);
  QVERIFY(search(c, "label"));
  QCOMPARE(c.list1->model()->rowCount(), 1);
  QVERIFY2(QFile::exists(leftover), "a search is no conversion: it removes nothing");
}

QTEST_MAIN(KeptNamesTest)
#include "kept_names_test.moc"
