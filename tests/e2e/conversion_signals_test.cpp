// A conversion ended by a signal, end to end: whatever signal ends it, the directory holds the
// earlier import file as it was and nothing else; and where no import file is being written, the
// signals end the program as they always did.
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "earlier_import_file.h"
#include "fat_working_dir.h"
#include "import_file.h"
#include "import_samples.h"
#include "operation.h"
#include "process_end.h"
#include "process_signals.h"
#include "temp_dir.h"
#include "temporary_name.h"
#include "unique_fd.h"
#include "unnamed_files.h"
#include "write_all.h"

namespace sorvelin::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr std::uint64_t kMiB = 1024 * 1024;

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
      resetSignalsAsAtStart();
      prepareProcessSignals();
      runOperation(Operation::kCdCat, {catalogue}, temporaryFile(allowed));
      ::_exit(0);
    }
    int status = 0;
    const std::string here = std::filesystem::canonical(".").string();
    const bool running = waitForProgress(pid, here, kMiB, status);
    if (running) {
      const Lines entries = directoryEntries();
      const bool named = std::any_of(entries.begin(), entries.end(), [](const std::string& e) {
        return isTemporaryNameOf(e, "import_cdcat.txt");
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

}  // namespace
}  // namespace sorvelin::testing
