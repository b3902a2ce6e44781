#pragma once

#include <string>
#include <vector>

#include "catalogue_code_page.h"
#include "command_line.h"

namespace sorvelin {

// Opens the window for `line` and runs it until it is closed, as the layer above the program
// provides it: `programName` is argv[0], `places` the platform and displays named for it (never
// empty), `codePage` the code page chosen. Returns the exit status (see exit_status.h).
using WindowStart = int (*)(const std::string& programName, const CommandLine& line,
                            const std::string& places, const CodePageChoice& codePage);

// Shows `text`, a failure of the window's start already written to standard error, in a box on
// `places` (see windowPlaces), as the layer above the program provides it, with Qt's options
// `qtArguments`; returns once it is dismissed, or at once, without a word more, when no box
// can be shown there.
using StartFailureBox = void (*)(const std::string& programName,
                                 const std::vector<std::string>& qtArguments,
                                 const std::string& places, const std::string& text);

// The platform and displays the window is to be shown on, as the options of `line` and the
// environment name them ("platform \"xcb\", X display \":0\""); empty when none is named.
std::string windowPlaces(const CommandLine& line);

// Whether the program was started where nobody reads its standard error, as from the desktop's
// menu or a file manager: standard error is not a terminal.
bool startedWithoutATerminal();

// The whole program on its arguments, as main() runs it: takes the options apart, enters the
// folder given, and runs a task on the command line or opens the window with `startWindow`
// (null in a build without a window, where asking for it is an error). A failure before the
// window that the window was asked for (a bad option, a folder that cannot be entered) goes to
// standard error, and when the program was started without a terminal it is shown by
// `showStartFailure` too, where there is one and a display is named. Returns the exit status
// (see exit_status.h). Exceptions are left to the caller.
int runProgram(int& argc, char** argv, WindowStart startWindow,
               StartFailureBox showStartFailure = nullptr);

}  // namespace sorvelin
