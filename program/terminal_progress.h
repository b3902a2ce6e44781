#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "output_gate.h"
#include "remaining_time.h"
#include "walk_progress.h"

namespace sorvelin {

// The progress line's text for `now`, `elapsed` into the operation with `left` to go (when it is
// known): the bytes done of all, the rate, the time elapsed and left, and the file being read,
// e.g. "1.2 GiB of 2.0 GiB (61%)  850 MiB/s  0:12  0:08 left  disc12.sorv" (times as M:SS, or
// H:MM:SS from an hour). It is cut to fewer than `columns` terminal columns, the file name first
// (its end given up for "..."); a name with control characters or bytes that are not UTF-8 is
// shell-quoted, so that nothing in it reaches the terminal as an escape sequence.
std::string progressLineText(const WalkProgress::Snapshot& now, std::chrono::milliseconds elapsed,
                             std::optional<std::chrono::seconds> left, int columns);

// When a progress line is drawn and redrawn, and the clock its times are read from.
struct ProgressTimings {
  std::chrono::milliseconds quietTime{1000};      // how long an operation goes without the line
  std::chrono::milliseconds redrawInterval{200};  // how often the line is redrawn
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// An operation's progress on a terminal: once the operation has lasted the quiet time, one line on
// `fd`, redrawn in place a few times a second by a thread of its own and erased by finish(). The
// line never wraps, whatever the terminal's width at each redraw. On a terminal that takes no
// escape sequences (TERM unset or "dumb") the line is cleared by spaces written over it. Writes to
// standard output and error pass through it (OutputGate), which erases the line before them and
// draws it again after. A signal that ends the process (prepareProcessSignals) erases a line that
// is shown, but never waits for the terminal to take it: with the terminal's output stopped
// (Ctrl+S) the line stays. Nothing is drawn when `fd` is not a terminal or `shown` is false; the
// writes then pass straight through.
class TerminalProgress : public OutputGate {
 public:
  TerminalProgress(int fd, bool shown, ProgressTimings timings = {});
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;
  ~TerminalProgress() override;

  // The progress for the walk to feed; null when nothing is drawn.
  WalkProgress* walkProgress() { return drawer_.joinable() ? &progress_ : nullptr; }

  void pass(int fd, const std::function<void()>& write) override;

  // Stops drawing and erases the line; later writes pass straight through.
  void finish();
  void endDrawing() override { finish(); }

 private:
  void drawUntilFinished();
  // Called with mutex_ held.
  void draw();
  void erase();
  std::chrono::milliseconds elapsed() const;
  bool writeToTerminal(const std::string& bytes);

  const int fd_;
  const ProgressTimings timings_;
  bool dumb_ = false;  // the terminal takes no escape sequences
  int eraseOn_ = -1;   // the descriptor the ending signals erase the line through
  // Whether standard output is a terminal too, whose writes would garble the line.
  bool outputIsTerminal_ = false;
  const std::chrono::steady_clock::time_point start_;
  WalkProgress progress_;
  RemainingTime remaining_;
  int padTo_ = 0;  // on a dumb terminal, the columns the line drawn last may take
  std::mutex mutex_;
  std::condition_variable finishing_;
  bool finished_ = false;
  bool drawn_ = false;
  bool broken_ = false;  // a write to the terminal failed: nothing more is drawn
  std::thread drawer_;
};

}  // namespace sorvelin
