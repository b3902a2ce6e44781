#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

#include "program_process.h"

namespace sorvelin::testing {

// Where the program keeps its settings in these tests, never those of whoever runs them.
const std::string& configHome();

// Runs the real sorvelin-converter as runConverterProcess() does; a program that cannot be run
// fails the test and gives a run with status -1 and no output.
ProgramRun runConverter(const std::vector<std::string>& arguments, const RunOptions& options = {});

}  // namespace sorvelin::testing
