#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "fakes.h"
#include "form1.h"
#include "form1_probe.h"
#include "test_working_dir.h"

using sorvelin::Form1;
using sorvelin::testing::CallLog;
using sorvelin::testing::Form1Probe;
using sorvelin::testing::Message;
using sorvelin::testing::readFile;
using sorvelin::testing::RecordingMessageBox;
using sorvelin::testing::TestWorkingDir;
using sorvelin::testing::writeFile;

namespace {

constexpr uid_t kNobody = 65534;

const std::string kEarlier = "earlier\r\n";

// A window made in a working directory it may enter but not list, as a user whom the
// permissions bind: root's effective user is nobody's while it is made.
std::unique_ptr<Form1> formInUnlistedFolder(std::unique_ptr<RecordingMessageBox> messages) {
  const bool root = ::geteuid() == 0;
  if (::chmod(".", 0300) != 0 || (root && ::seteuid(kNobody) != 0)) return nullptr;
  auto form = std::make_unique<Form1>(std::move(messages));
  if ((root && ::seteuid(0) != 0) || ::chmod(".", 0700) != 0) return nullptr;
  return form;
}

}  // namespace

class UnlistedFolderTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void showsAnErrorAndStartsNothing();
};

void UnlistedFolderTest::showsAnErrorAndStartsNothing() {
  const TestWorkingDir dir;
  QVERIFY(writeFile("a.sorv", "D1|Label|C:\\dir\\file.txt|10|2005-06-15\r\n"));
  QVERIFY(writeFile("import_cdcat.txt", kEarlier));
  QVERIFY(writeFile("import_disclib.txt", kEarlier));
  CallLog log;
  auto owned = std::make_unique<RecordingMessageBox>(log);
  RecordingMessageBox& messages = *owned;
  const std::unique_ptr<Form1> form = formInUnlistedFolder(std::move(owned));
  QVERIFY(form);
  const Form1Probe c(*form);
  QVERIFY(c.found());

  // The box comes up once the window's events run, naming the folder.
  const std::string folder = QFile::encodeName(QDir::currentPath()).toStdString();
  const Message expected{"error", "Cannot read folder \"" + folder + "\": Permission denied", ""};
  QTRY_VERIFY(!messages.shown.empty());
  QCOMPARE(messages.shown.size(), std::size_t(1));
  QVERIFY(messages.shown[0] == expected);
  QCOMPARE(c.datei1->model()->rowCount(), 0);

  // With no list, Search and the conversions cannot start: an empty list would empty the
  // import files.
  for (QPushButton* button : {c.command1, c.command2, c.command3}) {
    QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    QTest::mouseClick(button, Qt::LeftButton);
    button->click();
  }
  QVERIFY(c.command4->isEnabled());
  QCoreApplication::processEvents();
  QVERIFY(!form->isWorking());
  QCOMPARE(messages.shown.size(), std::size_t(1));
  QCOMPARE(readFile("import_cdcat.txt"), QByteArray::fromStdString(kEarlier));
  QCOMPARE(readFile("import_disclib.txt"), QByteArray::fromStdString(kEarlier));
}

QTEST_MAIN(UnlistedFolderTest)
#include "form1_unlisted_folder_test.moc"
