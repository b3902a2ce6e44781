#pragma once

#include <sys/resource.h>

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
};

// A file of the working directory that standard output goes to in place of `Output`, as a
// shell's `> name` (truncating) or `>> name` (appending) sends it.
struct OutputFile {
  std::string name;
  bool append = false;
};

// Where the program keeps its settings in these tests, never those of whoever runs them.
const std::string& configHome();

// Runs the real sorvelin-converter in the working directory with `arguments`, as a user starts
// it from a shell: standard input empty, every signal at its default action, no display to
// reach (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed), messages in plain English, and,
// with `fileSizeLimit`, under `ulimit -f` of that many bytes; with `openFileLimit`, under
// `ulimit -n` of that many descriptors (not both limits at once); with `outputFile`, writing
// standard output there. `environment` holds "NAME=value" entries set on top of all that, each
// in place of any variable of that name.
ProgramRun runConverter(const std::vector<std::string>& arguments,
                        Output output = Output::kCaptured,
                        std::optional<rlim_t> fileSizeLimit = std::nullopt,
                        const std::vector<std::string>& environment = {},
                        std::optional<rlim_t> openFileLimit = std::nullopt,
                        const std::optional<OutputFile>& outputFile = std::nullopt);

}  // namespace sorvelin::testing
