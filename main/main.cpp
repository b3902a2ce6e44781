#include <unistd.h>

#include <cerrno>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "creation_mask.h"
#include "diagnostic.h"
#include "exit_status.h"
#include "process_signals.h"
#include "program.h"
#include "standard_descriptors.h"
#include "system_error.h"
#if SORVELIN_WITH_WINDOW
#include "window_run.h"
#endif
#ifdef SORVELIN_WINDOW_PROGRAM
#include "command_line.h"
#include "quoted_name.h"
#include "window_program.h"
#endif

namespace {

// The one place the window is linked in; a build without it runs the command line alone.
#if SORVELIN_WITH_WINDOW
constexpr sorvelin::WindowStart kWindowStart = sorvelin::startWindow;
#else
constexpr sorvelin::WindowStart kWindowStart = nullptr;
#endif

#ifdef SORVELIN_WINDOW_PROGRAM
// Whether the arguments ask for the window, which the window program shows.
bool asksForTheWindow(int argc, char** argv) {
  std::string error;
  const std::optional<sorvelin::CommandLine> line = sorvelin::parseCommandLine(argc, argv, error);
  return line && line->task == sorvelin::Task::kWindow;
}

// Runs the window program on the same arguments in place of this process: the one beside this
// program's file, else the one where it is installed (windowProgramPlaces). Returns only when
// none can be run, with the reason reported.
int handOverToTheWindow(char** argv) {
  const std::vector<std::string> places = sorvelin::windowProgramPlaces(
      sorvelin::ownProgramFile(), SORVELIN_WINDOW_PROGRAM, SORVELIN_INSTALLED_WINDOW_PROGRAM,
      SORVELIN_INSTALLED_WINDOW_PROGRAM_PATH);
  // The reason told is the first one other than a missing file, with its place; when every
  // place lacks the file, all of them are named.
  std::string tried;
  for (const std::string& path : places) {
    ::execv(path.c_str(), argv);
    const int errnum = errno;
    if (errnum != ENOENT) {
      sorvelin::printDiagnostic("Cannot start the window program " +
                                sorvelin::quotedForTerminal(path) + ": " +
                                sorvelin::systemErrorText(errnum));
      return sorvelin::kExitFailure;
    }
    tried += (tried.empty() ? "" : " or ") + sorvelin::quotedForTerminal(path);
  }
  sorvelin::printDiagnostic("Cannot start the window program " + tried + ": " +
                            sorvelin::systemErrorText(ENOENT));
  return sorvelin::kExitFailure;
}
#endif

}  // namespace

int main(int argc, char* argv[]) {
  // First of all, so that no file the program opens can take the place of a closed 0, 1 or 2.
  if (const std::string failure = sorvelin::openClosedStandardDescriptors(); !failure.empty()) {
    sorvelin::printDiagnostic(failure);
    return sorvelin::kExitFailure;
  }
  // Whatever escapes is a failure to report, never a success and never an abort.
  try {
#ifdef SORVELIN_WINDOW_PROGRAM
    // Before the signals are taken over, so that the window program finds them as this one did.
    if (asksForTheWindow(argc, argv)) return handOverToTheWindow(argv);
#endif
    sorvelin::prepareProcessSignals();
    // Read while this is the only thread, as it may have to be set to be read.
    (void)sorvelin::creationMask();
    return sorvelin::runProgram(argc, argv, kWindowStart);
  } catch (const std::bad_alloc&) {
    sorvelin::printDiagnostic("Out of memory");
  } catch (const std::exception& e) {
    sorvelin::printDiagnostic(e.what());
  } catch (...) {
    sorvelin::printDiagnostic("Unexpected failure");
  }
  return sorvelin::kExitFailure;
}
