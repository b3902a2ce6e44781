// The names beside an import file, through the program as a user runs it: a conversion removes
// the temporaries that a conversion killed by SIGKILL left, which have a form of their own, and
// keeps every name a user may give a file, backups of the import files among them. On a FAT
// image that the user mounted through FUSE, whose driver shows every file as root's, the user's
// own leftover goes too; on one that another user mounted for everyone, that user's stays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fat_working_dir.h"
#include "import_file.h"
#include "import_formats.h"
#include "import_samples.h"
#include "program_run.h"
#include "scratch_dir.h"
#include "temp_dir.h"
#include "temporary_name.h"
#include "unprivileged.h"

namespace sorvelin::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr char kCdCat[] = "import_cdcat.txt";
constexpr char kDisclib[] = "import_disclib.txt";
constexpr int kLines = 3;

// Names a user may give files beside the import files: backups (the import file's name, a dot
// and six letters or digits among them), hidden files, and names that come close to a
// temporary's.
const Lines kKeptNames = {
    "import_cdcat.txt.backup",
    "import_cdcat.txt.old123",
    "import_disclib.txt.old123",
    "import_disclib.txt.2024v2",
    "import_cdcat.txt.Xa3k9Q",
    "import_cdcat.txt.sorvelin",
    "import_cdcat.txt.sorvelin-Xa3k9Q",
    ".import_cdcat.txt.Xa3k9Q",
    ".import_disclib.txt.backup",
    ".import_cdcat.txt.sorvelin-",
    ".import_cdcat.txt.sorvelin-Xa3k9",
    ".import_cdcat.txt.sorvelin-Xa3k9Q7",
    ".import_disclib.txt.sorvelin-Xa3-9Q",
};

void writeKeptNames() {
  for (const std::string& name : kKeptNames) writeFile(name, "kept: " + name);
}

void expectKeptNames() {
  for (const std::string& name : kKeptNames) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fileExists(name)) << "a conversion removed a file of the user's";
    EXPECT_EQ(readFile(name), "kept: " + name);
  }
}

// The temporaries of import file `name` in the working directory.
Lines temporariesOf(const std::string& name) {
  Lines found;
  for (const std::string& entry : directoryEntries())
    if (isTemporaryNameOf(entry, name)) found.push_back(entry);
  return found;
}

// Leaves in the working directory what a conversion killed by SIGKILL while it writes import
// file `name` under a temporary name leaves there: the temporary, which no process holds.
void leaveTemporaryBySigkill(const std::string& name) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno);
  if (pid == 0) {
    ImportFile file(TemporaryFile::kNamed);
    int errnum = 0;
    if (!file.create(name, errnum)) ::_exit(1);
    ::raise(SIGKILL);
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the child could not make " << name << " under a temporary name";
  ASSERT_EQ(temporariesOf(name).size(), 1u) << "SIGKILL leaves the temporary of " << name;
}

// Both import files are written over their leftovers, as CdCat and Disclib do, and only the
// leftovers go.
TEST(TemporaryNames, AConversionRemovesItsLeftoverAndKeepsEveryNameOfTheUsers) {
  TempWorkingDir dir;
  writeFile("a.sorv", convertibleLines(kLines));
  ASSERT_NO_FATAL_FAILURE(leaveTemporaryBySigkill(kCdCat));
  ASSERT_NO_FATAL_FAILURE(leaveTemporaryBySigkill(kDisclib));
  for (const char* name : {kCdCat, kDisclib})
    for (const std::string& leftover : temporariesOf(name))
      EXPECT_EQ(leftover.front(), '.') << leftover << " is not hidden";
  writeKeptNames();
  // A search reads the catalogues alone, never a temporary, and removes nothing.
  const Lines cdcatLeftover = temporariesOf(kCdCat);
  ASSERT_EQ(cdcatLeftover.size(), 1u);
  writeFile(cdcatLeftover[0], "needle|in|C:\\a\\temporary|1|date\r\n");
  const ProgramRun searched = runConverter({"--search", "needle"});
  EXPECT_EQ(searched.status, 0) << searched.err;
  EXPECT_EQ(searched.out, "") << "a search read a temporary";
  EXPECT_EQ(temporariesOf(kCdCat), cdcatLeftover);

  for (const ImportFormatEntry& format : importFormats()) {
    const std::string option = std::string("--").append(format.optionName);
    const ProgramRun run = runConverter({option});
    EXPECT_EQ(run.status, 0) << option << ": " << run.err;
  }

  EXPECT_EQ(temporariesOf(kCdCat), Lines{}) << "the leftover of a killed conversion stayed";
  EXPECT_EQ(temporariesOf(kDisclib), Lines{});
  expectKeptNames();
  EXPECT_TRUE(readFile(kCdCat) == convertedCdCatLines(kLines));
  EXPECT_TRUE(readFile(kDisclib) == convertedDisclibLines(kLines));
  Lines expected = kKeptNames;
  expected.insert(expected.end(), {"a.sorv", kCdCat, kDisclib});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(directoryEntries(), expected);
}

// In a FAT image mounted through FUSE by the user running the test, a leftover is removed and
// the user's names stay. Empty, or why no such image can be mounted here.
std::string sweepOnTheUsersFatMount() {
  const FatWorkingDir fat;
  if (!fat.error().empty()) return fat.error();
  writeFile("a.sorv", convertibleLines(kLines));
  leaveTemporaryBySigkill(kCdCat);
  const Lines left = temporariesOf(kCdCat);
  if (::testing::Test::HasFatalFailure() || left.empty()) return "";
  struct stat leftover;
  EXPECT_EQ(::lstat(left[0].c_str(), &leftover), 0) << std::strerror(errno);
  SCOPED_TRACE("as uid " + std::to_string(::geteuid()) + ", the leftover shown as uid " +
               std::to_string(leftover.st_uid) + "'s");
  writeKeptNames();

  const ProgramRun run = runConverter({"--cdcat"});
  EXPECT_EQ(run.status, 0) << run.err;

  EXPECT_EQ(temporariesOf(kCdCat), Lines{}) << "the user's own leftover stayed";
  expectKeptNames();
  EXPECT_TRUE(readFile(kCdCat) == convertedCdCatLines(kLines));
  return "";
}

// As an ordinary user, where /dev/fuse lets one mount a FAT image, as it does on most desktops.
// Run as root, the steps run as the unprivileged user nobody, with /dev/fuse open to every user
// in a mount namespace of the test's own where it is not already.
TEST(TemporaryNames, OnAFatImageTheUserMountedTheUsersLeftoverGoes) {
  TempWorkingDir dir;
  if (::geteuid() != 0) {
    if (const std::string why = sweepOnTheUsersFatMount(); !why.empty()) GTEST_SKIP() << why;
    return;
  }
  const std::string skipped = dir.path() + "/skipped";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno);
  if (pid == 0) {
    std::string why = openFuseToEveryUser();
    if (why.empty()) {
      runUnprivileged([&] {
        if (const std::string reason = sweepOnTheUsersFatMount(); !reason.empty())
          (void)writeFileBytes(skipped, reason);
      });
      if (::testing::Test::IsSkipped()) why = "root cannot become an unprivileged user here";
    }
    if (!why.empty()) (void)writeFileBytes(skipped, why);
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the steps as an ordinary user failed (see their output above)";
  if (const std::optional<std::string> why = readFileBytes(skipped)) GTEST_SKIP() << *why;
}

// A FUSE mount that another user made for every user is no user's own but that user's: a
// leftover there, shown as root's, is never removed by this user's conversion. Run as root,
// which mounts the image, its conversion runs as the unprivileged user nobody.
TEST(TemporaryNames, OnAFatImageAnotherUserMountedForEveryoneTheirLeftoverStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may mount an image for another user";
  TempWorkingDir dir;
  const FatWorkingDir fat("allow_other");
  if (!fat.error().empty()) GTEST_SKIP() << fat.error();
  writeFile("a.sorv", convertibleLines(kLines));
  ASSERT_NO_FATAL_FAILURE(leaveTemporaryBySigkill(kCdCat));
  const Lines left = temporariesOf(kCdCat);
  // Out of the image, since that user is given the working directory.
  ASSERT_EQ(::chdir(".."), 0) << std::strerror(errno);
  runUnprivileged([&] {
    ASSERT_EQ(::chdir("fat"), 0) << std::strerror(errno);
    const ProgramRun run = runConverter({"--cdcat"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(temporariesOf(kCdCat), left) << "a conversion removed another user's file";
    EXPECT_TRUE(readFile(kCdCat) == convertedCdCatLines(kLines));
  });
  ASSERT_EQ(::chdir("fat"), 0) << std::strerror(errno);
  EXPECT_EQ(temporariesOf(kCdCat), left);
}

}  // namespace
}  // namespace sorvelin::testing
