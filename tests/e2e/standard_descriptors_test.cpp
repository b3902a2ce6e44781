// The real program started with standard input, output or error closed, as `2>&-` leaves them:
// none of its files takes their place, and a closed output stays a failure to write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

// A file that takes what the program writes, without a name once it is open.
class CaptureFile {
 public:
  CaptureFile() {
    std::string pattern = std::filesystem::temp_directory_path() / "sorvelin-capture-XXXXXX";
    fd_ = ::mkstemp(pattern.data());
    EXPECT_GE(fd_, 0) << "mkstemp: " << std::strerror(errno);
    if (fd_ >= 0) ::unlink(pattern.c_str());
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;
  ~CaptureFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  int fd() const { return fd_; }
  std::string text() const {
    std::string text;
    char buffer[65536];
    ssize_t n;
    off_t at = 0;
    while ((n = ::pread(fd_, buffer, sizeof buffer, at)) > 0) {
      text.append(buffer, std::size_t(n));
      at += n;
    }
    return text;
  }

 private:
  int fd_ = -1;
};

// The environment of these runs: no display to reach, messages in plain English, settings of
// their own, and the sanitizers' options of the build under test.
std::vector<std::string> childEnvironment() {
  std::vector<std::string> entries = {"LC_ALL=C", "XDG_CONFIG_HOME=" + configHome(),
                                      "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) entries.push_back(std::string(name) + '=' + value);
  }
  return entries;
}

// Runs `argv` with each of 0, 1 and 2 in `closed` closed, standard input otherwise empty, and
// standard output and error otherwise captured.
ProgramRun runWithClosed(const std::vector<int>& closed, std::vector<std::string> argv) {
  ProgramRun run;
  CaptureFile out;
  CaptureFile err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.fd(), STDERR_FILENO);
  for (const int fd : closed) posix_spawn_file_actions_addclose(&actions, fd);

  std::vector<char*> argvPointers;
  for (std::string& argument : argv) argvPointers.push_back(argument.data());
  argvPointers.push_back(nullptr);
  std::vector<std::string> environment = childEnvironment();
  std::vector<char*> environmentPointers;
  for (std::string& entry : environment) environmentPointers.push_back(entry.data());
  environmentPointers.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, argvPointers[0], &actions, &attributes,
                                     argvPointers.data(), environmentPointers.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
    return run;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = out.text();
  run.err = err.text();
  return run;
}

std::string repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// Enough lines that fail the Disclib bar check that their messages are written while the
// conversion still runs, each of them converted all the same.
constexpr int kBarCheckLines = 3000;
const std::string kCatalogue = repeated("D3|Bad| F:\\y|1|d\r\n", kBarCheckLines);
const std::string kDisclib = repeated("\"D3\"|\\y|1|d\r\n", kBarCheckLines);
const std::string kCdCat = repeated("D3\\yBad;0;Jun 15 13:37 2005\r\n", kBarCheckLines);
const std::string kResult = " 0 Entry not converted\n";
const std::string kOutputFailure =
    "sorvelin-converter: cannot write standard output: Bad file descriptor\n";

struct Case {
  const char* what;
  std::vector<int> closed;
  std::vector<std::string> arguments;
  int status;
  std::string out;         // of an open standard output
  std::string err;         // of an open standard error
  const char* importFile;  // the only one left, or nullptr
  const std::string* importBytes;
};

TEST(StandardDescriptors, ClosedOnesAreNeverTakenByTheProgramsFiles) {
  std::string messages;
  for (int line = 1; line <= kBarCheckLines; ++line)
    messages += "sorvelin-converter: a.sorv:" + std::to_string(line) + ": Komischer Fehler\n";
  const Case cases[] = {
      {"error closed, messages while the import file is written",
       {STDERR_FILENO},
       {"--disclib"},
       0,
       kResult,
       "",
       "import_disclib.txt",
       &kDisclib},
      {"output closed, a search",
       {STDOUT_FILENO},
       {"--search", "D3"},
       2,
       "",
       kOutputFailure,
       nullptr,
       nullptr},
      {"output closed, a conversion and its result line",
       {STDOUT_FILENO},
       {"--cdcat"},
       2,
       "",
       kOutputFailure,
       "import_cdcat.txt",
       &kCdCat},
      {"input closed",
       {STDIN_FILENO},
       {"--disclib"},
       0,
       kResult,
       messages,
       "import_disclib.txt",
       &kDisclib},
      {"all three closed",
       {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO},
       {"--disclib"},
       2,
       "",
       "",
       "import_disclib.txt",
       &kDisclib},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    writeFile("a.sorv", kCatalogue);
    std::vector<std::string> argv = {SORVELIN_CONVERTER};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ProgramRun run = runWithClosed(c.closed, argv);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    std::vector<std::string> entries = {"a.sorv"};
    if (c.importFile) {
      entries.push_back(c.importFile);
      EXPECT_EQ(readFile(c.importFile), *c.importBytes);
    }
    EXPECT_EQ(directoryEntries(), entries);
  }
}

// With no device to stand in for a closed descriptor (here a plain file in the place of
// /dev/full, in a mount namespace of the run's own), the program does nothing and fails.
TEST(StandardDescriptors, NoDeviceForAClosedOneEndsTheRunBeforeAnythingIsDone) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may mount a file over /dev/full";
  TempWorkingDir dir;
  writeFile("a.sorv", kCatalogue);
  writeFile("stand-in", "");
  const std::string standIn = dir.path() + "/stand-in";
  const ProgramRun run =
      runWithClosed({}, {"unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                         R"(mount --bind "$0" /dev/full && exec "$@" <&-)", standIn,
                         SORVELIN_CONVERTER, "--cdcat"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "sorvelin-converter: cannot open /dev/full for the closed standard input: No such "
            "device\n");
  EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"a.sorv", "stand-in"}));
  EXPECT_EQ(readFile("stand-in"), "");
}

}  // namespace
}  // namespace sorvelin::testing
