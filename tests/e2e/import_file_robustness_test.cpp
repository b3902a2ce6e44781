// An import file under what users and machines do to a running conversion, end to end: a kill,
// a file-size limit, a FAT file system, an earlier file of another user. Afterwards the
// directory holds the earlier import file as it was, or the complete new one, and nothing else.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "fat_working_dir.h"
#include "file_size_limit.h"
#include "import_file.h"
#include "import_samples.h"
#include "operation.h"
#include "process_signals.h"
#ifdef SORVELIN_RUNS_THE_PROGRAM
#include "program_run.h"
#endif
#include "temp_dir.h"
#include "unique_fd.h"
#include "unnamed_files.h"
#include "unprivileged.h"
#include "write_all.h"

namespace sorvelin::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr std::uint64_t kMiB = 1024 * 1024;

// Whether files in the working directory can be made without a name (O_TMPFILE).
bool unnamedFilesSupported() {
  const UniqueFd fd(::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  return bool(fd);
}

const char* pathName(bool unnamed) {
  return unnamed ? "an unnamed file" : "a file under a temporary name";
}

// Gives the signals that prepareProcessSignals() sets up their default actions, as a program
// started from a terminal finds them (a shell starts its background jobs with SIGINT ignored,
// and an ignored signal stays ignored across exec).
void resetSignalsAsAtStart() {
  for (const int signal : {SIGINT, SIGHUP, SIGTERM, SIGXFSZ}) ::signal(signal, SIG_DFL);
}

// How a process ended by `signal` is shown by endText().
std::string signalEnd(int signal) { return std::string("signal ") + ::strsignal(signal); }

// How a child ended, as "exit N" or "signal NAME".
std::string endText(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return signalEnd(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Every message of `outcome`, one a line, to pass back from a child.
std::string describe(const Outcome& outcome) {
  std::string text;
  for (const Message& m : outcome.messages) text += m.kind + ": " + m.text + "\n";
  return text;
}

// Checks that the working directory holds `others` and the import file `name`, byte for byte
// the earlier one and the same file as `before`.
void expectEarlierImportFileLeft(const std::string& name, const struct stat& before, Lines others) {
  others.push_back(name);
  std::sort(others.begin(), others.end());
  EXPECT_EQ(directoryEntries(), others) << "no temporary file is left";
  struct stat after;
  ASSERT_EQ(::stat(name.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the earlier import file was replaced";
  EXPECT_TRUE(readFile(name) == kEarlierImport);
}

// Writes "big.sorv", about 200 MB of convertible lines: a conversion of it goes on long after it
// has written its first MiB.
void writeBigCatalogue() {
  const std::string block = convertibleLines(24000);
  const UniqueFd fd(::open("big.sorv", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  ASSERT_TRUE(fd) << std::strerror(errno);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(writeAll(fd.get(), block), 0);
}

// The position of the file in `directory` that process `pid` holds open for writing, which
// is how much it has written there (from /proc/<pid>/fd and fdinfo); 0 while it holds none.
std::uint64_t bytesWrittenInto(pid_t pid, const std::string& directory) {
  const std::string proc = "/proc/" + std::to_string(pid);
  DIR* fds = ::opendir((proc + "/fd").c_str());
  if (!fds) return 0;
  std::uint64_t written = 0;
  while (const dirent* entry = ::readdir(fds)) {
    char target[4096];
    const std::string link = proc + "/fd/" + entry->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0 || std::string_view(target, n).rfind(directory + "/", 0) != 0) continue;
    std::ifstream info(proc + "/fdinfo/" + entry->d_name);
    std::string key;
    std::string value;
    std::uint64_t position = 0;
    int flags = 0;
    while (info >> key >> value) {
      if (key == "pos:") position = std::stoull(value);
      if (key == "flags:") flags = static_cast<int>(std::stoul(value, nullptr, 8));
    }
    if ((flags & O_ACCMODE) != O_RDONLY) written = std::max(written, position);
  }
  ::closedir(fds);
  return written;
}

// Waits until child `pid` has written `bytes` into `directory`. Returns false, with the child
// reaped and `status` set, when it ended first.
bool waitForProgress(pid_t pid, const std::string& directory, std::uint64_t bytes, int& status) {
  while (bytesWrittenInto(pid, directory) < bytes) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    ::usleep(1000);
  }
  return true;
}

class KilledConversion : public ::testing::Test {
 protected:
  // Starts a CdCat conversion of `catalogue` over an earlier import file in the working
  // directory, in a child set up as the program is, with unnamed files `allowed` or not, sends
  // it `signal` once it has written a MiB, and checks that the directory holds `others` and the
  // earlier import file, and nothing else.
  void expectKillLeavesOnlyTheEarlierFile(bool allowed, int signal, const std::string& catalogue,
                                          const Lines& others) {
    const bool unnamed = allowed && unnamedFilesSupported();
    SCOPED_TRACE(std::string(::strsignal(signal)) + " while writing " + pathName(unnamed));
    writeFile("import_cdcat.txt", kEarlierImport);
    struct stat before;
    ASSERT_EQ(::stat("import_cdcat.txt", &before), 0);

    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno);
    if (pid == 0) {
      ImportFile::setUnnamedFilesAllowed(allowed);
      resetSignalsAsAtStart();
      prepareProcessSignals();
      runOperation(Operation::kCdCat, {catalogue});
      ::_exit(0);
    }
    int status = 0;
    const std::string here = std::filesystem::canonical(".").string();
    const bool running = waitForProgress(pid, here, kMiB, status);
    if (running) {
      const Lines entries = directoryEntries();
      const bool named = std::any_of(entries.begin(), entries.end(), [](const std::string& e) {
        return e.rfind("import_cdcat.txt.", 0) == 0;
      });
      EXPECT_EQ(named, !unnamed) << "whether the new file has a name while it is written";
      ::kill(pid, signal);
      ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(running) << "the conversion ended (" << endText(status)
                         << ") before it had written a MiB";
    EXPECT_EQ(endText(status), signalEnd(signal)) << "the process ends as the signal would end it";
    expectEarlierImportFileLeft("import_cdcat.txt", before, others);
  }

  TempWorkingDir dir_;
};

TEST_F(KilledConversion, OfAnUnnamedFileLeavesOnlyTheEarlierImportFile) {
  if (!unnamedFilesSupported())
    GTEST_SKIP() << "the file system of " << dir_.path() << " has no unnamed files (O_TMPFILE)";
  ASSERT_NO_FATAL_FAILURE(writeBigCatalogue());
  // Even a kill that no handler sees leaves nothing: the new file never had a name.
  for (const int signal : {SIGINT, SIGHUP, SIGTERM, SIGKILL})
    expectKillLeavesOnlyTheEarlierFile(true, signal, "big.sorv", {"big.sorv"});
}

// The path of file systems without unnamed files: the signals a handler sees remove the
// temporary file.
TEST_F(KilledConversion, UnderATemporaryNameLeavesOnlyTheEarlierImportFile) {
  ASSERT_NO_FATAL_FAILURE(writeBigCatalogue());
  for (const int signal : {SIGINT, SIGHUP, SIGTERM})
    expectKillLeavesOnlyTheEarlierFile(false, signal, "big.sorv", {"big.sorv"});
}

// The same on FAT, which has no unnamed files, and where FUSE hides a file removed while open
// until its last descriptor is closed.
TEST_F(KilledConversion, OnAFatFileSystemLeavesOnlyTheEarlierImportFile) {
  ASSERT_NO_FATAL_FAILURE(writeBigCatalogue());
  const FatWorkingDir fat;
  if (!fat.error().empty()) GTEST_SKIP() << fat.error();
  for (const int signal : {SIGINT, SIGHUP, SIGTERM})
    expectKillLeavesOnlyTheEarlierFile(true, signal, "../big.sorv", {});
}

struct EndCase {
  const char* what;
  int ignoredAtStart;           // a signal ignored before the program's signal set-up, or 0
  std::function<void()> after;  // runs after the set-up, in the working directory
  std::string end;              // how the child ends
  Lines entries;                // what the working directory holds then
};

// Where no import file is being written, the signals end the program as they always did, a
// signal ignored from the start stays ignored, and a normal end stays normal.
TEST(ProcessSignals, EndTheProgramAsBeforeWhereNoImportFileIsWritten) {
  const auto raising = [](int signal) { return [signal] { ::raise(signal); }; };
  const EndCase cases[] = {
      {"a normal end", 0, [] {}, "exit 0", {}},
      {"SIGINT", 0, raising(SIGINT), signalEnd(SIGINT), {}},
      {"SIGHUP", 0, raising(SIGHUP), signalEnd(SIGHUP), {}},
      {"SIGTERM", 0, raising(SIGTERM), signalEnd(SIGTERM), {}},
      {"SIGHUP ignored from the start, as under nohup", SIGHUP, raising(SIGHUP), "exit 0", {}},
      {"SIGTERM after a second set-up",
       0,
       [] {
         prepareProcessSignals();
         ::raise(SIGTERM);
       },
       signalEnd(SIGTERM),
       {}},
      {"SIGTERM after an import file was committed",
       0,
       [] {
         ImportFile file;
         int errnum = 0;
         if (!file.create("import_cdcat.txt", errnum) || !file.commit(errnum)) ::_exit(3);
         ::raise(SIGTERM);
       },
       signalEnd(SIGTERM),
       {"import_cdcat.txt"}},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno);
    if (pid == 0) {
      resetSignalsAsAtStart();
      if (c.ignoredAtStart != 0) ::signal(c.ignoredAtStart, SIG_IGN);
      prepareProcessSignals();
      c.after();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(endText(status), c.end);
    EXPECT_EQ(directoryEntries(), c.entries);
  }
}

// A file-size limit (ulimit -f) would end the program by SIGXFSZ unless it ignores that signal;
// then the write fails and the user sees why.
TEST(ImportFileRobustness, FileSizeLimitIsReportedInsteadOfEndingTheProgram) {
  TempWorkingDir dir;
  writeFile("a.sorv", convertibleLines(20000));
  writeFile("import_cdcat.txt", kEarlierImport);
  struct stat before;
  ASSERT_EQ(::stat("import_cdcat.txt", &before), 0);
  const ChildRun run = runInChild([] {
    resetSignalsAsAtStart();
    prepareProcessSignals();
    FileSizeLimit limit(64 * 1024);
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
  writeFile("a.sorv", convertibleLines(20000));
  writeFile("import_cdcat.txt", kEarlierImport);
  struct stat before;
  ASSERT_EQ(::stat("import_cdcat.txt", &before), 0);
  const ProgramRun run = runConverter({"--cdcat", dir.path()}, {.fileSizeLimit = 64 * 1024});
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
    const UnnamedFiles allowed(unnamed);
    writeFile("a.sorv", convertibleLines(3));
    writeFile("import_cdcat.txt", kEarlierImport);
    ASSERT_EQ(::chown("import_cdcat.txt", kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod("import_cdcat.txt", 0640), 0);

    EXPECT_EQ(runOperation(Operation::kCdCat, {"a.sorv"}).messages,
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
      const UnnamedFiles allowed(unnamed);
      EXPECT_EQ(runOperation(Operation::kCdCat, {"a.sorv"}).messages,
                std::vector{resultMessage("0")});
      struct stat st;
      ASSERT_EQ(::stat("import_cdcat.txt", &st), 0);
      EXPECT_EQ(st.st_uid, ::geteuid());
      EXPECT_EQ(st.st_gid, ::getegid());
      EXPECT_EQ(st.st_mode & 07777, 0666u);
      EXPECT_TRUE(readFile("import_cdcat.txt") == convertedCdCatLines(3));
    });
  }
}

}  // namespace
}  // namespace sorvelin::testing
