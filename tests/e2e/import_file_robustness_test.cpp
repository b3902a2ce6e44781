// An import file under what users and machines do to a running conversion, end to end: a
// file-size limit, a FAT file system, an earlier file of another user. Afterwards the directory
// holds the earlier import file as it was, or the complete new one, and nothing else.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "earlier_import_file.h"
#include "fat_working_dir.h"
#include "file_size_limit.h"
#include "import_samples.h"
#include "operation.h"
#include "outcome_text.h"
#include "process_end.h"
#include "process_signals.h"
#ifdef SORVELIN_RUNS_THE_PROGRAM
#include "program_run.h"
#endif
#include "temp_dir.h"
#include "unnamed_files.h"
#include "unprivileged.h"

namespace sorvelin::testing {
namespace {

using Lines = std::vector<std::string>;

// A file-size limit that a conversion of "a.sorv" goes past.
constexpr rlim_t kFileSizeLimit = 64 * 1024;

// Writes "a.sorv", whose conversion is larger than kFileSizeLimit, over an earlier import file
// whose state it keeps in `before`.
void writeCatalogueBeyondTheLimit(struct stat& before) {
  writeFile("a.sorv", convertibleLines(20000));
  writeFile("import_cdcat.txt", kEarlierImport);
  ASSERT_EQ(::stat("import_cdcat.txt", &before), 0);
}

// A file-size limit (ulimit -f) would end the program by SIGXFSZ unless it ignores that signal;
// then the write fails and the user sees why.
TEST(ImportFileRobustness, FileSizeLimitIsReportedInsteadOfEndingTheProgram) {
  TempWorkingDir dir;
  struct stat before;
  ASSERT_NO_FATAL_FAILURE(writeCatalogueBeyondTheLimit(before));
  const ChildRun run = runInChild([] {
    resetSignalsAsAtStart();
    prepareProcessSignals();
    FileSizeLimit limit(kFileSizeLimit);
    return describe(runOperation(Operation::kCdCat, {"a.sorv"}));
  });
  EXPECT_TRUE(run.exitedNormally) << "a write past the limit ended the process";
  EXPECT_EQ(run.report, "error: Cannot write import file \"import_cdcat.txt\": File too large\n");
  expectEarlierImportFileLeft("import_cdcat.txt", before, {"a.sorv"});
}

#ifdef SORVELIN_RUNS_THE_PROGRAM
// The same through the program as a user runs it: the limit becomes the failure of the import
// file, reported on standard error with exit status 2.
TEST(ImportFileRobustness, ProgramUnderAFileSizeLimitReportsItAndFails) {
  TempWorkingDir dir;
  struct stat before;
  ASSERT_NO_FATAL_FAILURE(writeCatalogueBeyondTheLimit(before));
  const ProgramRun run = runConverter({"--cdcat", dir.path()}, {.fileSizeLimit = kFileSizeLimit});
  EXPECT_EQ(run.status, 2) << "2 is a failure reported; 128 + 25 was SIGXFSZ";
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("Cannot write import file \"import_cdcat.txt\": File too large\n"),
            std::string::npos)
      << run.err;
  expectEarlierImportFileLeft("import_cdcat.txt", before, {"a.sorv"});
}
#endif

// FAT keeps no mode or owner (FUSE answers ENOSYS, the kernel's vfat EPERM) and has no unnamed
// files: the import file gets what the file system gives, under a temporary name until done.
TEST(ImportFileRobustness, ConversionOnAFatFileSystemTakesWhatItGives) {
  TempWorkingDir dir;
  const FatWorkingDir fat;
  if (!fat.error().empty()) GTEST_SKIP() << fat.error();
  ASSERT_FALSE(unnamedFilesSupported()) << "this FAT has unnamed files; the test needs none";
  writeFile("a.sorv", convertibleLines(3));
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "replacing an earlier import file" : "a first import file");
    if (earlier) writeFile("import_cdcat.txt", kEarlierImport);

    EXPECT_EQ(runOperation(Operation::kCdCat, {"a.sorv"}).messages,
              std::vector{resultMessage("0")});
    EXPECT_TRUE(readFile("import_cdcat.txt") == convertedCdCatLines(3));
    EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", "import_cdcat.txt"}));
  }
}

// Another user's import file, replaced by root, stays that user's, with its group and mode, as
// an editor keeps them.
TEST(ImportFileRobustness, ReplacedImportFileKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give the earlier import file another owner";
  constexpr uid_t kOtherUser = 65534;
  constexpr gid_t kOtherGroup = 65533;
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(pathName(unnamed));
    TempWorkingDir dir;
    writeFile("a.sorv", convertibleLines(3));
    writeFile("import_cdcat.txt", kEarlierImport);
    ASSERT_EQ(::chown("import_cdcat.txt", kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod("import_cdcat.txt", 0640), 0);

    EXPECT_EQ(runOperation(Operation::kCdCat, {"a.sorv"}, temporaryFile(unnamed)).messages,
              std::vector{resultMessage("0")});
    struct stat st;
    ASSERT_EQ(::stat("import_cdcat.txt", &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_gid, kOtherGroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(readFile("import_cdcat.txt") == convertedCdCatLines(3));
  }
}

// A user may replace a file that others may write, but not give the new one their owner or a
// group the user is not in: the new file is the user's own, and the conversion goes on.
TEST(ImportFileRobustness, OwnerAndGroupTheUserMayNotGiveAreLeftAndTheConversionGoesOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make an import file of another user here";
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(pathName(unnamed));
    TempWorkingDir dir;
    writeFile("a.sorv", convertibleLines(3));
    writeFile("import_cdcat.txt", kEarlierImport);
    ASSERT_EQ(::chmod("import_cdcat.txt", 0666), 0);  // root's, but anybody's to write
    runUnprivileged([&] {
      EXPECT_EQ(runOperation(Operation::kCdCat, {"a.sorv"}, temporaryFile(unnamed)).messages,
                std::vector{resultMessage("0")});
      struct stat st;
      ASSERT_EQ(::stat("import_cdcat.txt", &st), 0);
      EXPECT_EQ(st.st_uid, ::geteuid());
      EXPECT_EQ(st.st_gid, ::getegid());
      const mode_t umask = ::umask(0);
      ::umask(umask);
      EXPECT_EQ(st.st_mode & 07777, 0666u & ~umask) << "the earlier file's mode less the umask";
      EXPECT_TRUE(readFile("import_cdcat.txt") == convertedCdCatLines(3));
    });
  }
}

}  // namespace
}  // namespace sorvelin::testing
