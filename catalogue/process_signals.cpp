#include "process_signals.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace sorvelin {
namespace {

// Every signal whose default action ends the process (SIGXFSZ and SIGPIPE aside, which are
// ignored) and that a handler can catch, but for the real-time ones, whose numbers are known
// only at run time. The faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) are among them: the handler
// touches only its own table and checks each name against the file it was given before removing it,
// so a damaged process can at worst leave a temporary, which the next conversion removes.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGIO,   SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// A place for one name. The handler reads only places marked kHeld, whose fields are complete.
enum SlotState : int { kFree, kFilling, kHeld };
struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
  dev_t device;
  ino_t inode;
  pid_t owner;  // the writer; a child forked since inherits the table but writes nothing
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler must not take a lock");

constexpr int kSlots = 4;
Slot gSlots[kSlots];

std::atomic<EndingSignalHook> gEndingHook{nullptr};
static_assert(std::atomic<EndingSignalHook>::is_always_lock_free, "read by the handler");

// Whether the ending signals wait, in one word that the handler and the holders change
// together: the number of EndingSignalsHeld alive times kPerHolder, plus the first signal that
// came meanwhile; or kEnding once a handler has begun to end the process.
constexpr int kPerHolder = 256;
constexpr int kEnding = -1;
std::atomic<int> gHoldState{0};
static_assert(NSIG <= kPerHolder, "a signal's number fits below one holder");

// The signals that the process's own faults raise on the faulting thread: they cannot wait,
// since the thread would only fault again.
bool isOwnFault(int signal) {
  return signal == SIGILL || signal == SIGTRAP || signal == SIGABRT || signal == SIGBUS ||
         signal == SIGFPE || signal == SIGSEGV || signal == SIGSYS;
}

// Whether `signal` is to wait for the holders; it is then the one that acts once they are gone,
// unless another came first. Otherwise marks the process as ending, so that no hold begins
// while it ends.
bool heldBack(int signal) {
  int state = gHoldState.load(std::memory_order_acquire);
  for (;;) {
    if (state == kEnding) return false;
    if (state >= kPerHolder && !isOwnFault(signal)) {
      if (state % kPerHolder != 0) return true;
      if (gHoldState.compare_exchange_weak(state, state + signal, std::memory_order_acq_rel))
        return true;
    } else if (gHoldState.compare_exchange_weak(state, kEnding, std::memory_order_acq_rel)) {
      return false;
    }
  }
}

// Only async-signal-safe calls: this runs in signal handlers and at exit().
void removeHeldFiles() {
  const pid_t self = ::getpid();
  for (Slot& slot : gSlots) {
    if (slot.state.load(std::memory_order_acquire) != kHeld || slot.owner != self) continue;
    // The name may have been given to another file since (by a rename over it); that one
    // stays.
    struct stat st;
    if (::lstat(slot.path, &st) == 0 && st.st_dev == slot.device && st.st_ino == slot.inode)
      ::unlink(slot.path);
  }
}

void removeHeldFilesAndEnd(int signal) {
  if (heldBack(signal)) return;
  removeHeldFiles();
  if (const EndingSignalHook hook = gEndingHook.load(std::memory_order_acquire)) hook();
  // The signal is blocked while its handler runs, so this one arrives once the handler
  // returns, with the default action: the process ends as it would have without the handler,
  // and a fault's core dump shows the state at the fault. Called from a handler installed
  // later that does not block it, the signal ends the process here.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  ::sigaction(signal, &defaultAction, nullptr);
  ::raise(signal);
}

void removeHeldFilesAtExit() { removeHeldFiles(); }

// Takes over `signal` where it has its default action.
void takeOver(int signal, const struct sigaction& remove) {
  struct sigaction current {};
  // Only the default action is taken over: an ignored signal stays ignored, and a handler
  // installed before (this one, from an earlier call) stays.
  if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    ::sigaction(signal, &remove, nullptr);
}

// Composes the absolute form of `path` in `out`, so that the handler finds the file whatever
// the working directory is by then. False when it does not fit.
bool absolutePath(const std::string& path, char (&out)[PATH_MAX]) {
  std::size_t used = 0;
  if (path.empty() || path[0] != '/') {
    if (!::getcwd(out, sizeof out)) return false;
    used = std::strlen(out);
    if (used + 1 >= sizeof out) return false;
    if (out[used - 1] != '/') out[used++] = '/';
  }
  if (used + path.size() >= sizeof out) return false;
  std::memcpy(out + used, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

void prepareProcessSignals() {
  // Past a file-size limit a write then fails with EFBIG, and a write to a pipe whose reader
  // has gone with EPIPE, which the caller reports, rather than ending the process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
  ::sigaction(SIGPIPE, &ignore, nullptr);

  // Every other signal waits while the files are removed.
  struct sigaction remove {};
  remove.sa_handler = removeHeldFilesAndEnd;
  sigfillset(&remove.sa_mask);
  remove.sa_flags = SA_RESTART;
  for (const int signal : kEndingSignals) takeOver(signal, remove);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) takeOver(signal, remove);

  // exit() runs no destructors of the objects that hold the names (Qt calls it when the
  // display goes away).
  static const bool atExit = std::atexit(removeHeldFilesAtExit) == 0;
  (void)atExit;
  // A child forked while a thread held the signals has no such thread.
  static const bool atFork = ::pthread_atfork(nullptr, nullptr, [] {
                               gHoldState.store(0, std::memory_order_relaxed);
                             }) == 0;
  (void)atFork;
}

EndingSignalsHeld::EndingSignalsHeld() {
  int state = gHoldState.load(std::memory_order_acquire);
  for (;;) {
    // Another thread is ending the process: this one waits for the end rather than begin what
    // must not be cut short.
    if (state == kEnding) {
      for (;;) ::pause();
    }
    if (gHoldState.compare_exchange_weak(state, state + kPerHolder, std::memory_order_acq_rel))
      return;
  }
}

EndingSignalsHeld::~EndingSignalsHeld() {
  int state = gHoldState.load(std::memory_order_acquire);
  int signal = 0;
  for (;;) {
    const bool last = state / kPerHolder == 1;
    signal = state % kPerHolder;
    if (gHoldState.compare_exchange_weak(state, last ? 0 : state - kPerHolder,
                                         std::memory_order_acq_rel)) {
      if (!last) return;
      break;
    }
  }
  if (signal == 0) return;
  // Sent again as it came: to this thread where it may take it, so that the process ends before
  // this thread goes on; else to whichever thread may.
  sigset_t blocked;
  if (::pthread_sigmask(SIG_SETMASK, nullptr, &blocked) == 0 && !sigismember(&blocked, signal)) {
    ::raise(signal);
  } else {
    ::kill(::getpid(), signal);
  }
}

void setEndingSignalHook(EndingSignalHook hook) {
  gEndingHook.store(hook, std::memory_order_release);
}

bool RemoveOnSignal::set(const std::string& path, int fd) {
  clear();
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!gSlots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    if (!absolutePath(path, gSlots[i].path)) {
      gSlots[i].state.store(kFree, std::memory_order_release);
      return false;
    }
    gSlots[i].device = st.st_dev;
    gSlots[i].inode = st.st_ino;
    gSlots[i].owner = ::getpid();
    gSlots[i].state.store(kHeld, std::memory_order_release);
    slot_ = i;
    return true;
  }
  return false;
}

void RemoveOnSignal::clear() {
  if (slot_ < 0) return;
  gSlots[slot_].state.store(kFree, std::memory_order_release);
  slot_ = -1;
}

namespace {

// The signals a thread can leave to another: all but those its own faults raise.
sigset_t signalsFromOutside() {
  sigset_t set;
  sigfillset(&set);
  for (const int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS}) sigdelset(&set, fault);
  return set;
}

}  // namespace

ThreadGroupSignals::ThreadGroupSignals(SignalTaker taker) : taker_(taker) {
  const sigset_t blocked = signalsFromOutside();
  ::pthread_sigmask(SIG_BLOCK, &blocked, &before_);
}

ThreadGroupSignals::~ThreadGroupSignals() {
  if (!restored_) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void ThreadGroupSignals::threadsStarted() {
  if (taker_ != SignalTaker::kCaller || restored_) return;
  ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  restored_ = true;
}

void ThreadGroupSignals::takeEndingSignals() {
  const sigset_t blocked = signalsFromOutside();
  ::pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
}

}  // namespace sorvelin
