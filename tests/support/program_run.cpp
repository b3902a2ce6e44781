#include "program_run.h"

#include <gtest/gtest.h>

#include "test_folders.h"

namespace sorvelin::testing {

const std::string& configHome() {
  // Never a path that a test's clean-up could take for another folder.
  static const std::string kNowhere = "/nonexistent";
  const DesktopFolders& folders = desktopFolders();
  return folders.error.empty() ? folders.configHome : kNowhere;
}

ProgramRun runConverter(const std::vector<std::string>& arguments, const RunOptions& options) {
  ProgramOutcome outcome = runConverterProcess(arguments, options);
  if (!outcome.run) {
    ADD_FAILURE() << outcome.error;
    return {};
  }
  return std::move(*outcome.run);
}

}  // namespace sorvelin::testing
