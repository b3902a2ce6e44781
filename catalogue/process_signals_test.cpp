#include "process_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "temp_dir.h"
#include "unique_fd.h"

namespace sorvelin {
namespace {

using testing::fileExists;
using testing::TempWorkingDir;
using testing::writeFile;

struct HoldCase {
  const char* what;
  int signal;
  bool waits;  // whether the step under the hold ends before the signal acts
};

// While one thread holds the ending signals, a signal that another thread takes (as the
// window's thread takes them while a conversion runs on its own) waits until the hold ends and
// then ends the process, removing the files named for removal; a fault of the process's own
// cannot wait and acts at once.
TEST(EndingSignalsHeld, SignalTakenByAnotherThreadWaitsForTheHoldToEnd) {
  const HoldCase cases[] = {
      {"SIGTERM", SIGTERM, true},
      {"SIGINT", SIGINT, true},
      {"SIGABRT, a fault", SIGABRT, false},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    writeFile("temporary", "x");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::signal(c.signal, SIG_DFL);
      prepareProcessSignals();
      const UniqueFd temporary(::open("temporary", O_RDONLY | O_CLOEXEC));
      RemoveOnSignal removal;
      if (!temporary || !removal.set("temporary", temporary.get())) ::_exit(3);
      {
        const EndingSignalsHeld held;
        // Raised on the other thread, the signal is taken there before raise() returns.
        std::thread other([&] { ::raise(c.signal); });
        other.join();
        const UniqueFd step(::open("step done", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
      }
      ::_exit(0);  // the signal has ended the process by now
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
    EXPECT_EQ(fileExists("step done"), c.waits);
    EXPECT_FALSE(fileExists("temporary")) << "the file named for removal was left";
  }
}

// Holds on two threads at once: the signal waits for the last of them to end.
TEST(EndingSignalsHeld, SignalWaitsForEveryHolder) {
  TempWorkingDir dir;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGTERM, SIG_DFL);
    prepareProcessSignals();
    auto held = std::make_unique<EndingSignalsHeld>();
    std::thread other([] {
      const EndingSignalsHeld alsoHeld;
      ::raise(SIGTERM);
    });
    other.join();  // its hold has ended, this one's not
    const UniqueFd step(::open("first hold still on", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    held.reset();
    const UniqueFd after(::open("after the last hold", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_TRUE(fileExists("first hold still on"));
  EXPECT_FALSE(fileExists("after the last hold"));
}

// Whether the calling thread has `signal` blocked.
bool blockedHere(int signal) {
  sigset_t now;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &now);
  return sigismember(&now, signal) == 1;
}

struct TakerCase {
  const char* what;
  SignalTaker taker;
  bool callerBlockedWhileThreadsRun;
};

// The threads of a group start with the ending signals from outside blocked, and exactly one
// thread takes them: the caller once the threads are started, or the one started thread that
// asks to; the caller's own faults stay unblocked, and its mask is as before once the group goes.
TEST(ThreadGroupSignals, OneThreadOfTheGroupTakesTheEndingSignals) {
  const TakerCase cases[] = {
      {"the caller", SignalTaker::kCaller, false},
      {"a started thread", SignalTaker::kOne, true},
  };
  for (const TakerCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(blockedHere(SIGTERM));
    bool workerBlocked = false;
    bool takerBlocked = true;
    {
      ThreadGroupSignals signals(c.taker);
      std::thread worker([&] { workerBlocked = blockedHere(SIGTERM) && blockedHere(SIGINT); });
      std::thread taker([&] {
        ThreadGroupSignals::takeEndingSignals();
        takerBlocked = blockedHere(SIGTERM);
      });
      signals.threadsStarted();
      EXPECT_EQ(blockedHere(SIGTERM), c.callerBlockedWhileThreadsRun);
      EXPECT_FALSE(blockedHere(SIGSEGV));
      worker.join();
      taker.join();
    }
    EXPECT_TRUE(workerBlocked);
    EXPECT_FALSE(takerBlocked);
    EXPECT_FALSE(blockedHere(SIGTERM));
  }
}

}  // namespace
}  // namespace sorvelin
