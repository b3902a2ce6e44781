#pragma once

#include <functional>

namespace sorvelin {

// What writes to standard output and standard error pass through while something else is drawn
// on the terminal (a progress line), so that neither garbles the other.
class OutputGate {
 public:
  virtual ~OutputGate() = default;
  // Runs `write`, which writes to the descriptor `fd`, with the terminal's line out of its way;
  // one write at a time.
  virtual void pass(int fd, const std::function<void()>& write) = 0;
  // Nothing more is drawn, from now on: what passes after, such as an operation's final result
  // line, is the last the terminal shows.
  virtual void endDrawing() {}
};

// Ends the drawing of `gate`, if there is one.
inline void endDrawing(OutputGate* gate) {
  if (gate) gate->endDrawing();
}

// Runs `write` through `gate`, or at once when there is none.
inline void passThrough(OutputGate* gate, int fd, const std::function<void()>& write) {
  if (gate) {
    gate->pass(fd, write);
  } else {
    write();
  }
}

}  // namespace sorvelin
