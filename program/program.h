#pragma once

#include <string>

#include "catalogue_code_page.h"
#include "command_line.h"

namespace sorvelin {

// Opens the window for `line` and runs it until it is closed, as the layer above the program
// provides it: `programName` is argv[0], `places` the platform and displays named for it (never
// empty), `codePage` the code page chosen. Returns the exit status (see exit_status.h).
using WindowStart = int (*)(const std::string& programName, const CommandLine& line,
                            const std::string& places, const CodePageChoice& codePage);

// The whole program on its arguments, as main() runs it: takes the options apart, enters the
// folder given, and runs a task on the command line or opens the window with `startWindow`
// (null in a build without a window, where asking for it is an error). Returns the exit status
// (see exit_status.h). Exceptions are left to the caller.
int runProgram(int& argc, char** argv, WindowStart startWindow);

}  // namespace sorvelin
