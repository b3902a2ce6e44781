// Entering the folder given on the command line, before any window: a path that cannot be
// entered is refused with the reason, and the working directory is left as it was.
#include <QDir>
#include <QTest>
#include <cerrno>
#include <memory>
#include <string>

#include "start_folder.h"
#include "system_error.h"
#include "test_working_dir.h"

using sorvelin::testing::TestWorkingDir;
using sorvelin::testing::writeFile;

class StartFolderTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void cleanup();

  void folderThatCannotBeEnteredIsRefused_data();
  void folderThatCannotBeEnteredIsRefused();

 private:
  std::unique_ptr<TestWorkingDir> dir_;
};

// A working directory with a catalogue file and a folder "sub" of one.
void StartFolderTest::init() {
  dir_ = std::make_unique<TestWorkingDir>();
  QVERIFY(writeFile("top.sorv", "T|t|C:\\t|1\r\n"));
  QVERIFY(QDir().mkdir("sub"));
  QVERIFY(writeFile("sub/a.sorv", "A|a|C:\\a|1\r\n"));
}

void StartFolderTest::cleanup() { dir_.reset(); }

void StartFolderTest::folderThatCannotBeEnteredIsRefused_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("error");
  const QString missing = QString::fromStdString(sorvelin::systemErrorText(ENOENT));
  const QString notFolder = QString::fromStdString(sorvelin::systemErrorText(ENOTDIR));
  QTest::newRow("missing folder") << "missing"
                                  << "Cannot enter folder \"missing\": " + missing;
  QTest::newRow("missing file") << "sub/c.sorv"
                                << "Cannot enter folder \"sub/c.sorv\": " + missing;
  QTest::newRow("file in a missing folder") << "missing/a.sorv"
                                            << "Cannot enter folder \"missing/a.sorv\": " + missing;
  QTest::newRow("below a file") << "top.sorv/x"
                                << "Cannot enter folder \"top.sorv/x\": " + notFolder;
  QTest::newRow("empty") << ""
                         << "Cannot enter folder \"\": " + missing;
}

void StartFolderTest::folderThatCannotBeEnteredIsRefused() {
  QFETCH(QString, path);
  QFETCH(QString, error);
  const QString start = QDir::currentPath();
  std::string reason;
  QVERIFY(!sorvelin::enterStartFolder(QFile::encodeName(path).toStdString(), reason));
  QCOMPARE(QString::fromStdString(reason), error);
  QCOMPARE(QDir::currentPath(), start);
}

QTEST_MAIN(StartFolderTest)
#include "start_folder_test.moc"
