#pragma once

namespace sorvelin {

// The whole program on its arguments, as main() runs it: takes the options apart, enters the
// folder given, and runs a task on the command line or opens the window. Returns the exit
// status (see exit_status.h). Exceptions are left to the caller.
int runProgram(int& argc, char** argv);

}  // namespace sorvelin
