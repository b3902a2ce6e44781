/*
 * Runs whole conversions over small catalogue files in a temporary working directory and checks
 * the import file, the boxes shown and the list's selection. The fixture's fake list and recording
 * message box write to one log, so a test can check the order of calls across both. Log and boxes
 * add up over the conversions of a test. The failure tests also check that the directory holds the
 * same entries as before.
 */
#include "conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "cdcat_format.h"
#include "disclib_format.h"
#include "fakes.h"
#include "file_size_limit.h"
#include "message_texts.h"
#include "process_signals.h"
#include "result_message.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace sorvelin {
namespace {

using testing::CallLog;
using testing::directoryEntries;
using testing::FakeCatalogueList;
using testing::fileExists;
using testing::Message;
using testing::readFile;
using testing::RecordingMessageBox;
using testing::resultMessage;
using testing::TempWorkingDir;
using testing::writeFile;

TEST(ConversionResultText, IsCountBetweenSpacesAndFixedText) {
  EXPECT_EQ(conversionResultText(0), " 0 Entry not converted");
  EXPECT_EQ(conversionResultText(3), " 3 Entry not converted");
  // This is 2^32, one more than 32 bits hold: a count cut to 32 bits would read 0.
  EXPECT_EQ(conversionResultText(4294967296u), " 4294967296 Entry not converted");
}

class ConversionRunTest : public ::testing::Test {
 protected:
  void convert(const ImportFormat& format, std::vector<std::string> names) {
    FakeCatalogueList list(std::move(names), log_);
    runConversion(list, messages_, format);
    selectedAfter_ = list.selected();
  }
  void convertCdCat(std::vector<std::string> names) {
    const CdCatFormat format;
    convert(format, std::move(names));
  }

  TempWorkingDir dir_;
  CallLog log_;
  RecordingMessageBox messages_{log_};
  // Neither -1, for nothing selected, nor an index, so a test that never converts cannot match by
  // chance.
  int selectedAfter_ = -2;
};

TEST_F(ConversionRunTest, WritesOneCrLfLineForEachConvertibleLineAndCountsTheRest) {
  writeFile("a.sorv", "d1|l1|C:\\p\\f|1\r\nno marker|x|y\r\n\r\nno bar C:\\x");
  // A lone CR ends a line too, so this file holds two; the empty label of d3 adds nothing after
  // its path.
  writeFile("b.sorv", "d2|l2|E:\\q|2\rd3||F:\\r|\r\n");
  convertCdCat({"a.sorv", "b.sorv"});
  EXPECT_EQ(readFile("import_cdcat.txt"),
            "d1\\p\\fl1;0;Jun 15 13:37 2005\r\n"
            "d2\\ql2;0;Jun 15 13:37 2005\r\n"
            "d3\\r;0;Jun 15 13:37 2005\r\n");
  // The three are the line without a drive, the empty line and the last line of a.sorv, whose
  // drive has no bar before it and which counts although no line end follows it.
  EXPECT_EQ(messages_.shown, std::vector{resultMessage("3")});
  EXPECT_EQ(selectedAfter_, 1);
}

TEST_F(ConversionRunTest, FollowsTheCallingOrderOfAWalk) {
  writeFile("a.sorv", "x");
  convertCdCat({"a.sorv"});
  // The count is asked for again after the file, and the result box comes only once no entry is
  // left.
  EXPECT_EQ(log_, (CallLog{"select -1", "selectedIndex", "count", "select 0", "selectedName",
                           "count", "message information"}));
}

TEST_F(ConversionRunTest, WithoutCatalogueFilesCreatesAnEmptyImportFile) {
  convertCdCat({});
  EXPECT_EQ(readFile("import_cdcat.txt"), "");
  EXPECT_EQ(messages_.shown, std::vector{resultMessage("0")});
  EXPECT_EQ(selectedAfter_, -1);
}

TEST_F(ConversionRunTest, ReplacesAnEarlierImportFileAndLeavesTheOtherFormatsAlone) {
  writeFile("import_cdcat.txt", "old content that is longer\r\n");
  writeFile("import_disclib.txt", "disclib stays\r\n");
  ASSERT_EQ(::chmod("import_cdcat.txt", 0640), 0);
  // This line gives no import line, so the new file is empty and any rest of the longer old
  // content would show.
  writeFile("a.sorv", "no marker|here");
  convertCdCat({"a.sorv"});
  convertCdCat({"a.sorv"});
  EXPECT_EQ(readFile("import_cdcat.txt"), "");
  EXPECT_EQ(readFile("import_disclib.txt"), "disclib stays\r\n");
  struct stat st;
  ASSERT_EQ(::stat("import_cdcat.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Each run counts from 0 again.
  EXPECT_EQ(messages_.shown, (std::vector{resultMessage("1"), resultMessage("1")}));
  EXPECT_EQ(directoryEntries(),
            (std::vector<std::string>{"a.sorv", "import_cdcat.txt", "import_disclib.txt"}));
}

TEST_F(ConversionRunTest, DisclibReportsEachFailingLineAndStillWritesIt) {
  // The first and last lines fail the bar check, which costs a box each but not their import
  // lines; the third has no drive and is the one counted.
  writeFile("a.sorv", "A|B D:\\x\r\nA|M|D:\\y\r\nA|B\r\nA|:\\z");
  const DisclibFormat format;
  convert(format, {"a.sorv"});
  EXPECT_EQ(readFile("import_disclib.txt"), "\"A\"|\\x\r\n\"A\"|M|\\y\r\n\"A\"|\\z\r\n");
  EXPECT_EQ(messages_.shown, (std::vector<Message>{{"plain", "Komischer Fehler", ""},
                                                   {"plain", "Komischer Fehler", ""},
                                                   resultMessage("1")}));
}

TEST_F(ConversionRunTest, UnreadableCatalogueFileIsReportedBeforeTheResult) {
  writeFile("b.sorv", "d|l|C:\\p|");
  // The missing file comes first, to show that the walk goes on to the next and that it adds
  // nothing to the count.
  convertCdCat({"gone.sorv", "b.sorv"});
  EXPECT_EQ(readFile("import_cdcat.txt"), "d\\pl;0;Jun 15 13:37 2005\r\n");
  EXPECT_EQ(
      messages_.shown,
      (std::vector<Message>{
          {"warning", R"(Cannot read catalogue file "gone.sorv": No such file or directory)", ""},
          resultMessage("0")}));
}

// An import file that cannot be written: one error naming it, no result, the earlier file (if
// any) as it was and no temporary file left.
class ImportFailureTest : public ConversionRunTest {
 protected:
  void expectFailure(const std::string& reason, const std::vector<std::string>& entriesBefore) {
    SCOPED_TRACE(reason);
    // Comparing the whole list also rules out a result box or a second error.
    EXPECT_EQ(messages_.shown,
              (std::vector<Message>{
                  {"error", "Cannot write import file \"import_cdcat.txt\": " + reason, ""}}));
    EXPECT_EQ(directoryEntries(), entriesBefore);
  }
};

TEST_F(ImportFailureTest, ImportFileIsADirectory) {
  ASSERT_EQ(::mkdir("import_cdcat.txt", 0755), 0);
  writeFile("a.sorv", "d|l|C:\\p|");
  convertCdCat({"a.sorv"});
  expectFailure("Is a directory", {"a.sorv", "import_cdcat.txt"});
}

TEST_F(ImportFailureTest, ImportFileIsReadOnly) {
  // Root is not held back by permission bits, so the body runs without its privileges.
  testing::runUnprivileged([&] {
    writeFile("import_cdcat.txt", "earlier");
    ASSERT_EQ(::chmod("import_cdcat.txt", 0444), 0);
    convertCdCat({});
    expectFailure("Permission denied", {"import_cdcat.txt"});
    EXPECT_EQ(readFile("import_cdcat.txt"), "earlier");
  });
}

TEST_F(ImportFailureTest, DirectoryIsReadOnly) {
  testing::runUnprivileged([&] {
    writeFile("import_cdcat.txt", "earlier");
    ASSERT_EQ(::chmod(".", 0555), 0);
    convertCdCat({});
    ::chmod(".", 0755);
    expectFailure("Permission denied", {"import_cdcat.txt"});
    EXPECT_EQ(readFile("import_cdcat.txt"), "earlier");
  });
}

TEST_F(ImportFailureTest, DiskFillsPartWay) {
  std::string catalogue;
  // Each line of 43 bytes gives an import line of 50, 1,000,000 bytes in all, so the 65,536
  // allowed below run out after some 1,310 lines.
  for (int i = 0; i < 20000; ++i) catalogue += "disc|label|C:\\some\\path\\file.ext|123|date\r\n";
  writeFile("a.sorv", catalogue);
  writeFile("import_cdcat.txt", "earlier");

  {
    // Writes then fail with EFBIG as on a full disk they fail with ENOSPC, once the program's
    // signal set-up keeps the limit from ending the process.
    prepareProcessSignals();
    // Set only after a.sorv, itself 860,000 bytes, is written; its scope ends before the checks.
    testing::FileSizeLimit limit(64 * 1024);
    convertCdCat({"a.sorv"});
  }

  expectFailure("File too large", {"a.sorv", "import_cdcat.txt"});
  EXPECT_EQ(readFile("import_cdcat.txt"), "earlier");
}

}  // namespace
}  // namespace sorvelin
