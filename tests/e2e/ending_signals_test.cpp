// Every way a conversion can end while its import file is under a temporary name: a signal
// that a handler sees, a fault, abort(), exit(). Afterwards the folder holds the earlier import
// file as it was, and no temporary. What no handler sees (SIGKILL) leaves the temporary, which
// the next conversion in that folder removes, unless a live process holds it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "import_file.h"
#include "import_samples.h"
#include "process_end.h"
#include "process_signals.h"
#ifdef SORVELIN_RUNS_THE_PROGRAM
#include "fat_working_dir.h"
#include "program_run.h"
#endif
#include "temp_dir.h"
#include "temporary_name.h"
#include "unique_fd.h"
#include "unnamed_files.h"
#include "write_all.h"

namespace sorvelin::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr char kImportName[] = "import_cdcat.txt";

// The temporaries of the import file in the working directory.
Lines temporaries() {
  Lines found;
  for (const std::string& entry : directoryEntries())
    if (isTemporaryNameOf(entry, kImportName)) found.push_back(entry);
  return found;
}

// No core dumps in the folder under test, while the object lives.
class NoCoreDumps {
 public:
  NoCoreDumps() {
    ::getrlimit(RLIMIT_CORE, &before_);
    const rlimit none{0, before_.rlim_max};
    ::setrlimit(RLIMIT_CORE, &none);
  }
  NoCoreDumps(const NoCoreDumps&) = delete;
  NoCoreDumps& operator=(const NoCoreDumps&) = delete;
  ~NoCoreDumps() { ::setrlimit(RLIMIT_CORE, &before_); }

 private:
  rlimit before_{};
};

// Every signal at its default action, as a program started from a shell finds them (a
// sanitizer's handlers too).
void startAsFromAShell() {
  for (int signal = 1; signal <= SIGRTMAX; ++signal) ::signal(signal, SIG_DFL);
}

// A read of memory that is not there, as a bug makes it.
void segmentationFault() {
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) ::_exit(5);
  (void)*static_cast<volatile char*>(page);
}

// A read of a mapped file past its end.
void busError() {
  const UniqueFd fd(::open("mapped", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd.get(), 0);
  if (!fd || page == MAP_FAILED || ::unlink("mapped") != 0) ::_exit(5);
  (void)*static_cast<volatile char*>(page);
}

// A SIGBUS handler installed after the set-up, as the catalogue reader's guard of its mappings
// is, that passes on what is not its own to the action before it.
struct sigaction gBeforeChained;
void chainedHandler(int signal, siginfo_t* info, void* context) {
  if (gBeforeChained.sa_flags & SA_SIGINFO) {
    gBeforeChained.sa_sigaction(signal, info, context);
  } else if (gBeforeChained.sa_handler != SIG_DFL && gBeforeChained.sa_handler != SIG_IGN) {
    gBeforeChained.sa_handler(signal);
  } else {
    ::sigaction(SIGBUS, &gBeforeChained, nullptr);  // the fault comes again, and ends it
  }
}
void busErrorPassedOnByALaterHandler() {
  struct sigaction chained {};
  chained.sa_sigaction = chainedHandler;
  chained.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&chained.sa_mask);
  ::sigaction(SIGBUS, &chained, &gBeforeChained);
  busError();
}

struct EndCase {
  std::string what;
  int ignoredAtStart;           // a signal ignored before the set-up, or 0
  std::function<void()> cause;  // runs while the temporary exists
  std::string end;              // how the process ends
};

std::vector<EndCase> endCases() {
  std::vector<EndCase> cases;
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT,  SIGILL,       SIGTRAP,   SIGABRT,
                              SIGBUS,  SIGFPE,    SIGUSR1,  SIGSEGV,      SIGUSR2,   SIGALRM,
                              SIGTERM, SIGSTKFLT, SIGIO,    SIGXCPU,      SIGVTALRM, SIGPROF,
                              SIGPWR,  SIGSYS,    SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
  for (const int signal : signals)
    cases.push_back({::strsignal(signal), 0, [signal] { ::raise(signal); }, signalEnd(signal)});
  cases.push_back({"a segmentation fault", 0, segmentationFault, signalEnd(SIGSEGV)});
  cases.push_back({"a bus error", 0, busError, signalEnd(SIGBUS)});
  cases.push_back({"a bus error a later handler passes on", 0, busErrorPassedOnByALaterHandler,
                   signalEnd(SIGBUS)});
  cases.push_back({"abort()", 0, [] { std::abort(); }, signalEnd(SIGABRT)});
  cases.push_back(
      {"exit(1), as Qt ends when the display goes away", 0, [] { std::exit(1); }, "exit 1"});
  // Then the import file is given up as usual, on the way out of its scope.
  cases.push_back({"SIGUSR1 ignored from the start", SIGUSR1, [] { ::raise(SIGUSR1); }, "exit 0"});
  // So that a write to a pipe whose reader has gone fails with EPIPE instead.
  cases.push_back({"SIGPIPE, which the set-up ignores", 0, [] { ::raise(SIGPIPE); }, "exit 0"});
  return cases;
}

// Each way of ending, in a child set up as the program is that writes over an earlier import
// file under a temporary name, leaves the earlier file and nothing else, and ends the process
// as it would have ended without the set-up.
TEST(EndingSignals, RemoveTheTemporaryAndEndTheProcessAsTheyWould) {
  const NoCoreDumps noCore;
  for (const EndCase& c : endCases()) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    writeFile(kImportName, kEarlierImport);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno);
    if (pid == 0) {
      startAsFromAShell();
      if (c.ignoredAtStart != 0) ::signal(c.ignoredAtStart, SIG_IGN);
      prepareProcessSignals();
      {
        ImportFile file(TemporaryFile::kNamed);
        int errnum = 0;
        if (!file.create(kImportName, errnum)) ::_exit(3);
        ConvertedRun line;
        line.append("new line\r\n");
        if (!file.append(line) || temporaries().size() != 1) ::_exit(4);
        c.cause();
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(endText(status), c.end);
    EXPECT_EQ(directoryEntries(), Lines{kImportName}) << "no temporary is left";
    EXPECT_TRUE(readFile(kImportName) == kEarlierImport);
  }
}

// After the set-up a write to a pipe whose reader has gone fails with EPIPE, for the caller to
// report, and the process goes on.
TEST(EndingSignals, WriteToAPipeWithoutReaderFailsWithEpipe) {
  const ChildRun run = runInChild([]() -> std::string {
    startAsFromAShell();
    prepareProcessSignals();
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    ::close(fds[0]);
    return "write: " + std::string(::strerror(writeAll(fds[1], "line\r\n")));
  });
  EXPECT_TRUE(run.exitedNormally) << "not ended by the signal";
  EXPECT_EQ(run.report, "write: " + std::string(::strerror(EPIPE)));
}

// A child forked while a temporary is written (to run another program, say) inherits what the
// set-up knows, but its end leaves the writer's temporary alone.
TEST(EndingSignals, AForkedChildsEndLeavesTheWritersTemporary) {
  TempWorkingDir dir;
  std::fflush(nullptr);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0) << "fork: " << std::strerror(errno);
  if (writer == 0) {
    startAsFromAShell();
    prepareProcessSignals();
    ImportFile file(TemporaryFile::kNamed);
    int errnum = 0;
    if (!file.create(kImportName, errnum)) ::_exit(3);
    for (const std::function<void()>& end : {std::function<void()>([] { ::raise(SIGTERM); }),
                                             std::function<void()>([] { std::exit(0); })}) {
      const pid_t child = ::fork();
      if (child == 0) end();
      int status = 0;
      if (child < 0 || ::waitpid(child, &status, 0) != child) ::_exit(4);
    }
    ::_exit(temporaries().size() == 1 ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_EQ(endText(status), "exit 0") << "5: a child's end removed the writer's temporary";
}

#ifdef SORVELIN_RUNS_THE_PROGRAM
// The process that holds `path` open; 0 when none does.
pid_t holderOf(const std::string& path) {
  DIR* processes = ::opendir("/proc");
  if (!processes) return 0;
  pid_t holder = 0;
  while (const dirent* process = ::readdir(processes)) {
    const std::string fdDir = std::string("/proc/") + process->d_name + "/fd";
    DIR* fds =
        process->d_name[0] >= '1' && process->d_name[0] <= '9' ? ::opendir(fdDir.c_str()) : nullptr;
    if (!fds) continue;
    while (const dirent* fd = ::readdir(fds)) {
      char target[4096];
      const ssize_t n = ::readlink((fdDir + "/" + fd->d_name).c_str(), target, sizeof target);
      if (n > 0 && std::string(target, std::size_t(n)) == path)
        holder = static_cast<pid_t>(std::atoi(process->d_name));
    }
    ::closedir(fds);
    if (holder != 0) break;
  }
  ::closedir(processes);
  return holder;
}

// A conversion of the program started in the background on the working directory, as a user
// starts `sorvelin-converter --cdcat &`.
class BackgroundConversion {
 public:
  BackgroundConversion()
      : folder_(std::filesystem::canonical(".").string()), thread_([this] {
          run_ = runConverter({"--cdcat", folder_});
          done_ = true;
        }) {}
  BackgroundConversion(const BackgroundConversion&) = delete;
  BackgroundConversion& operator=(const BackgroundConversion&) = delete;
  ~BackgroundConversion() { finish(); }

  // Waits until the conversion writes under a temporary name; returns its process, or 0 when
  // it ended first.
  pid_t waitForTemporary() {
    for (;;) {
      for (const std::string& name : temporaries()) {
        if (const pid_t pid = holderOf(folder_ + "/" + name)) return pid;
      }
      if (done_) return 0;
      ::usleep(1000);
    }
  }
  // Waits for the end and tells how it went.
  const ProgramRun& finish() {
    if (thread_.joinable()) thread_.join();
    return run_;
  }

 private:
  std::string folder_;
  ProgramRun run_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Working in a FAT folder, which has no unnamed files, with a catalogue whose conversion takes
// a while and an earlier import file.
class ProgramOnFat : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fat_.error().empty()) GTEST_SKIP() << fat_.error();
    writeFile("a.sorv", convertibleLines(240000));
    writeFile(kImportName, kEarlierImport);
  }

  TempWorkingDir dir_;
  FatWorkingDir fat_;
  NoCoreDumps noCore_;
};

// The signals a user or a session sends: each ends the program as it would, and leaves the
// earlier import file alone.
TEST_F(ProgramOnFat, EndedBySignalLeavesOnlyTheEarlierImportFile) {
  for (const int signal : {SIGQUIT, SIGUSR1, SIGALRM, SIGTERM, SIGABRT}) {
    SCOPED_TRACE(::strsignal(signal));
    BackgroundConversion conversion;
    const pid_t pid = conversion.waitForTemporary();
    ASSERT_NE(pid, 0) << "the conversion ended before it was seen under a temporary name";
    ::kill(pid, signal);
    EXPECT_EQ(conversion.finish().status, 128 + signal);
    EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", kImportName})) << "no temporary is left";
    EXPECT_TRUE(readFile(kImportName) == kEarlierImport);
  }
}

// SIGKILL leaves the temporary; the next conversion there removes it and replaces the import
// file.
TEST_F(ProgramOnFat, TemporaryLeftBySigkillIsRemovedByTheNextConversion) {
  {
    BackgroundConversion conversion;
    const pid_t pid = conversion.waitForTemporary();
    ASSERT_NE(pid, 0) << "the conversion ended before it was seen under a temporary name";
    ::kill(pid, SIGKILL);
    EXPECT_EQ(conversion.finish().status, 128 + SIGKILL);
  }
  ASSERT_EQ(temporaries().size(), 1u) << "SIGKILL leaves the temporary";
  EXPECT_EQ(runConverter({"--cdcat"}).status, 0);
  EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", kImportName})) << "the leftover was removed";
  EXPECT_TRUE(readFile(kImportName) == convertedCdCatLines(240000));
}

// A conversion that is stopped (Ctrl+Z) still holds its temporary: another conversion in the
// folder leaves it, and the first one, continued, finishes.
TEST_F(ProgramOnFat, TemporaryOfAStoppedConversionIsKeptByAnother) {
  BackgroundConversion stopped;
  const pid_t pid = stopped.waitForTemporary();
  ASSERT_NE(pid, 0) << "the conversion ended before it was seen under a temporary name";
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  const Lines held = temporaries();
  EXPECT_EQ(runConverter({"--cdcat"}).status, 0);
  EXPECT_EQ(temporaries(), held) << "the other conversion removed a temporary being written";
  ::kill(pid, SIGCONT);
  EXPECT_EQ(stopped.finish().status, 0);
  EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", kImportName}));
  EXPECT_TRUE(readFile(kImportName) == convertedCdCatLines(240000));
}
#endif

}  // namespace
}  // namespace sorvelin::testing
