#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "form1.h"
#include "form1_probe.h"
#include "test_working_dir.h"

using sorvelin::Form1;
using sorvelin::testing::Form1Probe;
using sorvelin::testing::readFile;
using sorvelin::testing::rows;
using sorvelin::testing::selectedRow;
using sorvelin::testing::TestWorkingDir;
using sorvelin::testing::waitForRunEnd;
using sorvelin::testing::writeFile;

namespace {

// Shows every message as a failure: these tests expect none but the result of a conversion.
class NoMessageBox : public sorvelin::MessageBox {
 public:
  void information(std::string_view, std::string_view title) override {
    if (title != "Log") QTest::qFail("unexpected information box", __FILE__, __LINE__);
  }
  void plain(std::string_view text) override { fail(text); }
  void warning(std::string_view text) override { fail(text); }
  void error(std::string_view text) override { fail(text); }

 private:
  static void fail(std::string_view text) {
    QTest::qFail(std::string(text).c_str(), __FILE__, __LINE__);
  }
};

std::unique_ptr<Form1> quietForm() {
  return std::make_unique<Form1>(std::make_unique<NoMessageBox>());
}

// Runs a search for the empty text, which lists every non-empty line of every file walked.
void searchEverything(const Form1Probe& form) {
  form.text1->clear();
  form.command1->click();
  QVERIFY(waitForRunEnd(*form.command1->window()));
}

}  // namespace

class CatalogueFilesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { dir_ = std::make_unique<TestWorkingDir>(); }
  void cleanup() { dir_.reset(); }

  void listsCatalogueFilesOnly();
  void walksTheFilesInListOrder();
  void isFilledOnceAtCreation();
  void keepsNamesThatDoNotDecode();
  void holdsMoreThan32767Files();

 private:
  std::unique_ptr<TestWorkingDir> dir_;
};

// Catalogue files of the working directory for the listing tests; each holds its own name.
void writeListingCases() {
  for (const char* name :
       {"b.sorv", "a.sorv", "A.sorv", "c.SORV", "D.Sorv", "_e.sorv", "10.sorv", ".hidden.sorv",
        "notes.txt", "x.sorv.bak", "sorv", "xsorv", "target.data"})
    QVERIFY(writeFile(name, std::string(name) + "\r\n"));
  QVERIFY(writeFile("readonly.sorv", "readonly.sorv\r\n"));
  QVERIFY(::chmod("readonly.sorv", 0444) == 0);
  QVERIFY(QDir().mkdir("directory.sorv"));
  QVERIFY(::mkfifo("fifo.sorv", 0644) == 0);
  QVERIFY(::symlink("target.data", "link.sorv") == 0);
  QVERIFY(::symlink("missing.data", "dangling.sorv") == 0);
  QVERIFY(::symlink("directory.sorv", "dirlink.sorv") == 0);
}

// Ascending without regard to case; "A.sorv" and "a.sorv" differ only in case, so their bytes
// decide. Directories, the FIFO, links to no regular file and hidden files are left out.
const QStringList kListed = {"10.sorv", "_e.sorv", "A.sorv",    "a.sorv",       "b.sorv",
                             "c.SORV",  "D.Sorv",  "link.sorv", "readonly.sorv"};

void CatalogueFilesTest::listsCatalogueFilesOnly() {
  writeListingCases();
  auto form = quietForm();
  const Form1Probe c(*form);
  QCOMPARE(rows(*c.datei1), kListed);
  QCOMPARE(selectedRow(*c.datei1), -1);
}

void CatalogueFilesTest::walksTheFilesInListOrder() {
  writeListingCases();
  auto form = quietForm();
  const Form1Probe c(*form);
  searchEverything(c);
  // link.sorv is read through its link, so it yields the line of its target.
  QStringList walked = kListed;
  walked.replace(walked.indexOf("link.sorv"), "target.data");
  QCOMPARE(rows(*c.list1), walked);
  QCOMPARE(selectedRow(*c.datei1), kListed.size() - 1);
}

void CatalogueFilesTest::isFilledOnceAtCreation() {
  QVERIFY(writeFile("a.sorv", "a\r\n"));
  auto form = quietForm();
  const Form1Probe c(*form);
  QVERIFY(writeFile("b.sorv", "b\r\n"));
  searchEverything(c);
  QCOMPARE(rows(*c.datei1), QStringList({"a.sorv"}));
  QCOMPARE(rows(*c.list1), QStringList({"a"}));
}

void CatalogueFilesTest::keepsNamesThatDoNotDecode() {
  QVERIFY(writeFile("\xff.sorv", "D|L|C:\\x|1\r\n"));
  auto form = quietForm();
  const Form1Probe c(*form);
  QCOMPARE(rows(*c.datei1), QStringList({QString(QChar::ReplacementCharacter) + ".sorv"}));
  // The walk opens the file by the bytes of its name, not by the name as shown.
  c.command3->click();
  QVERIFY(waitForRunEnd(*form));
  QCOMPARE(readFile("import_cdcat.txt"), QByteArray("D\\xL;0;Jun 15 13:37 2005\r\n"));
}

void CatalogueFilesTest::holdsMoreThan32767Files() {
  constexpr int kFiles = 40000;
  for (int i = 0; i < kFiles; ++i) {
    const std::string line = "line " + std::to_string(i);
    char name[32];
    std::snprintf(name, sizeof name, "f%05d.sorv", i);
    if (!writeFile(name, line + "\r\n")) QFAIL(name);
  }
  auto form = quietForm();
  const Form1Probe c(*form);
  QCOMPARE(c.datei1->model()->rowCount(), kFiles);
  QCOMPARE(c.datei1->model()->index(kFiles - 1, 0).data().toString(), "f39999.sorv");

  searchEverything(c);
  const QAbstractItemModel& results = *c.list1->model();
  QCOMPARE(results.rowCount(), kFiles);
  QCOMPARE(results.index(0, 0).data().toString(), "line 0");
  QCOMPARE(results.index(32767, 0).data().toString(), "line 32767");
  QCOMPARE(results.index(kFiles - 1, 0).data().toString(), "line 39999");
  QCOMPARE(selectedRow(*c.datei1), kFiles - 1);
}

QTEST_MAIN(CatalogueFilesTest)
#include "form1_catalogue_files_test.moc"
