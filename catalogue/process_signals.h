#pragma once

#include <signal.h>

#include <string>

namespace sorvelin {

// Sets the process's signals up for the catalogue core; the program calls it first thing in
// main(), before any thread starts and before any other handler is installed, and calling it
// again changes nothing. Afterwards a file-size limit makes a write fail with EFBIG ("File too
// large") and a write to a pipe nobody reads any more with EPIPE, instead of ending the
// process, and every other signal that would end the process and can be caught (SIGINT,
// SIGTERM, SIGQUIT, SIGUSR1, SIGALRM, SIGABRT, SIGSEGV, the real-time signals...) first removes the
// files named by RemoveOnSignal, then ends the process as it would have, with a core dump where it
// would dump one; so does exit(). A signal that was ignored (as under nohup) stays ignored, and one
// that already had a handler keeps it. A handler installed later that passes on the signals it does
// not handle itself to the action it replaced keeps this working.
void prepareProcessSignals();

// Names a function that those signals call before they end the process (after the files are
// removed; not at exit()), such as one that erases what the program drew on a terminal. It runs
// in a signal handler, so it may make only async-signal-safe calls. Null for none.
using EndingSignalHook = void (*)() noexcept;
void setEndingSignalHook(EndingSignalHook hook);

// While an object lives, the ending signals that come from outside the process (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, the user's and the real-time signals...; not its own faults such as SIGSEGV or
// SIGABRT) wait, whichever thread takes them: a step that must not be cut short, such as a
// rewrite in place, ends first. Once the last such object goes, the first signal that came ends
// the process as it would have. Objects may live on several threads at once.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  ~EndingSignalsHeld();
};

// Which thread of a group takes the ending signals that come from outside the process (all but
// its own faults), so that their handler runs where the group's work allows it.
enum class SignalTaker {
  kCaller,  // the thread that starts the group: it has nothing to finish that a signal could cut
  kOne,     // the one started thread that calls takeEndingSignals(), such as one writing a
            // temporary file the handler removes while nothing else writes to it
};

// While it lives, the threads the calling thread starts meanwhile start with the ending signals
// from outside blocked, and so does the calling thread unless it is the taker; once it goes, the
// calling thread's mask is as it was (signals that came meanwhile are taken then). Threads of the
// group are to be joined before it goes.
class ThreadGroupSignals {
 public:
  explicit ThreadGroupSignals(SignalTaker taker);
  ThreadGroupSignals(const ThreadGroupSignals&) = delete;
  ThreadGroupSignals& operator=(const ThreadGroupSignals&) = delete;
  ~ThreadGroupSignals();

  // Called by the calling thread once the group's threads are started.
  void threadsStarted();
  // Called by the taker among the started threads, first thing.
  static void takeEndingSignals();

 private:
  SignalTaker taker_;
  sigset_t before_{};
  bool restored_ = false;
};

// Names a temporary file for the signals and the exit() of prepareProcessSignals() to remove,
// while the object lives or until clear(). A few such names can be held at once.
class RemoveOnSignal {
 public:
  RemoveOnSignal() = default;
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
  ~RemoveOnSignal() { clear(); }

  // Names `path`, the file open on `fd` (a relative path is taken against the working
  // directory now), in place of any name held before; the name is removed only while it still
  // is that file. Returns false, holding none, when every place is taken, the path is too long
  // to hold or `fd` cannot be examined.
  bool set(const std::string& path, int fd);
  // Stops naming the file; the file itself is left alone.
  void clear();

 private:
  int slot_ = -1;
};

}  // namespace sorvelin
