/*
 * Checks that a conversion which runs out of memory ends with the failure status, one diagnostic
 * line and an untouched earlier import file. A format that throws std::bad_alloc brings the
 * shortage about, and standard error goes to a file while the task runs so that its text can be
 * compared. The task works in the current directory, so the test enters a temporary one and
 * gathers the status, listing and import file before it goes back and compares.
 */
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <new>
#include <string>

#include "cdcat_format.h"
#include "code_page.h"
#include "command_line.h"
#include "console_operation.h"
#include "import_formats.h"

namespace {

// Runs out of memory while converting a run that holds "boom".
class FailingFormat : public sorvelin::CdCatFormat {
 public:
  void convertRun(std::string_view run, sorvelin::LineScanner& scanner,
                  sorvelin::ConvertedRun& out) const override {
    if (run.find("boom") != std::string_view::npos) throw std::bad_alloc();
    CdCatFormat::convertRun(run, scanner, out);
  }
};

void writeFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& name) {
  QFile file(name);
  // The fallback text differs from the contents the test expects, so an unreadable file fails the
  // comparison.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Runs `task` with standard error going to the file `into`; returns the task's status.
template <class Task>
int withStandardErrorIn(const QString& into, Task&& task) {
  // dup2 closes what standard error pointed to, so this copy is needed to put it back afterwards.
  const int saved = ::dup(STDERR_FILENO);
  const int file = ::open(QFile::encodeName(into).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
  const int status = task();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  return status;
}

}  // namespace

class ConsoleRunTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void outOfMemoryNamesTheOperationAndTheImportFile();
};

void ConsoleRunTest::outOfMemoryNamesTheOperationAndTheImportFile() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString errors = dir.filePath(QStringLiteral("errors.txt"));
  // Kept apart from errors.txt, so that the listing below holds only the test's input and what the
  // task left.
  const QString work = dir.filePath(QStringLiteral("work"));
  QVERIFY(QDir().mkdir(work));
  const QString before = QDir::currentPath();
  QVERIFY(QDir::setCurrent(work));
  writeFile(QStringLiteral("a.sorv"), "D1|Label|C:\\x|1|d\r\nboom|l|C:\\x\r\n");
  writeFile(QStringLiteral("import_cdcat.txt"), "earlier\r\n");

  const FailingFormat format;
  const sorvelin::ImportFormatEntry entry{"cdcat", "CdCat", "", format};
  sorvelin::CommandLine line;
  line.task = sorvelin::Task::kConvert;
  line.importFormat = &entry;
  line.showProgress = false;
  int status = -1;
  try {
    status = withStandardErrorIn(
        errors, [&] { return sorvelin::runConsoleTask(line, sorvelin::CodePage::system(), "."); });
  } catch (const std::bad_alloc&) {
    QFAIL("the failed allocation escaped the task");
  }
  // Hidden files are listed too, so that a leftover with a dotted name would fail the comparison.
  const QStringList left = QDir().entryList(QDir::Files | QDir::Hidden, QDir::Name);
  const QByteArray earlier = readFile(QStringLiteral("import_cdcat.txt"));
  QVERIFY(QDir::setCurrent(before));

  QCOMPARE(status, 2);
  // No "(reading ...)" part is expected: outOfMemoryText adds it only when a file name is known.
  QCOMPARE(readFile(errors),
           QByteArray("sorvelin-converter: Out of memory while converting the catalogues into "
                      "\"import_cdcat.txt\"; an earlier import file is left as it was\n"));
  QCOMPARE(earlier, QByteArray("earlier\r\n"));
  QCOMPARE(left, (QStringList{"a.sorv", "import_cdcat.txt"}));
}

QTEST_APPLESS_MAIN(ConsoleRunTest)
#include "console_operation_test.moc"
