#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvelin::testing {

// Where the program's standard output goes.
enum class Output {
  kCaptured,    // a pipe read to the end
  kFullDisk,    // /dev/full, where every write fails with ENOSPC
  kClosedPipe,  // a pipe nobody reads, as after `| head` has ended
};

// What the program wrote and how it ended.
struct ProgramRun {
  int status = -1;  // the exit status, or 128 + the signal that ended the program
  std::string out;
  std::string err;
  std::string terminal;  // what it wrote to its terminal, as the terminal got it
};

// A pseudo-terminal that the program runs on, as in a user's terminal window: it is the
// program's controlling terminal, echoes nothing typed and turns "\n" into "\r\n"; TERM is
// "xterm-256color" unless the run's environment gives another.
struct TerminalOptions {
  bool standardOutput = true;  // standard output goes to it, else as `Output` says
  bool standardError = true;   // standard error goes to it, else to a pipe
  unsigned short columns = 80;
  // Called once the program has started, with its process ID, before anything it writes is
  // read.
  std::function<void(pid_t program)> onStart{};
  // Called each time the terminal has got more, with all it has got so far; may type on the
  // keyboard `keyboard` (a descriptor to write to).
  std::function<void(const std::string& shown, int keyboard)> onOutput{};
};

// A file of the working directory that standard output goes to in place of `Output`, as a
// shell's `> name` (truncating) or `>> name` (appending) sends it.
struct OutputFile {
  std::string name;
  bool append = false;
};

// How the program is started, beyond its arguments.
struct RunOptions {
  Output output = Output::kCaptured;
  std::optional<OutputFile> outputFile{};  // in place of `output`
  std::optional<rlim_t> fileSizeLimit{};   // `ulimit -f` of that many bytes
  std::optional<rlim_t> openFileLimit{};   // `ulimit -n` of that many descriptors
  std::vector<std::string> environment{};  // "NAME=value", each in place of a variable so named
  std::vector<int> closedDescriptors{};    // of 0, 1 and 2, closed as `2>&-` leaves them
  // A command that starts the program, given to it as its last arguments (as "$@").
  std::vector<std::string> launcher{};
  std::optional<TerminalOptions> terminal{};
  // `ulimit -v` of that many bytes (rounded down to KiB).
  std::optional<rlim_t> addressSpaceLimit{};
};

// How an attempt to run the program went.
struct ProgramOutcome {
  std::optional<ProgramRun> run;  // when the program ran
  std::string error;              // otherwise why it could not be run
};

// Runs the real sorvelin-converter in the working directory with `arguments`, as a user starts
// it from a shell: standard input empty, every signal at its default action, no display to
// reach (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed), messages in plain English, the
// test's own desktop folders (desktopFolders()), and what `options` asks for on top. Started
// from a copy that every user may reach, so that it runs the same for a child that has become
// another user, wherever the build tree lies. Reports no failure itself.
ProgramOutcome runConverterProcess(const std::vector<std::string>& arguments,
                                   const RunOptions& options = {});

}  // namespace sorvelin::testing
