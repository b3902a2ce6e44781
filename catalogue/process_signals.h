#pragma once

#include <string>

namespace sorvelin {

// Sets the process's signals up for the catalogue core; the program calls it first thing in
// main(), before any thread starts, and calling it again changes nothing. Afterwards a file-size
// limit makes a write fail with EFBIG ("File too large") instead of ending the process, and
// SIGINT, SIGTERM and SIGHUP remove the files named by RemoveOnSignal before they end the
// process as they would have. A signal that was ignored (as under nohup) stays ignored.
void prepareProcessSignals();

// Names a temporary file for the signals of prepareProcessSignals() to remove, while the object
// lives or until clear(). A few such names can be held at once.
class RemoveOnSignal {
 public:
  RemoveOnSignal() = default;
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
  ~RemoveOnSignal() { clear(); }

  // Names `path` (a relative path is taken against the working directory now) in place of any
  // name held before. Returns false, holding none, when every place is taken or the path is too
  // long to hold.
  bool set(const std::string& path);
  // Stops naming the file; the file itself is left alone.
  void clear();

 private:
  int slot_ = -1;
};

}  // namespace sorvelin
