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
#include "start_failure.h"
#include "window_start.h"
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
constexpr sorvelin::StartFailureBox kStartFailureBox = sorvelin::startFailureBox;
#else
constexpr sorvelin::WindowStart kWindowStart = nullptr;
constexpr sorvelin::StartFailureBox kStartFailureBox = nullptr;
#endif

#ifdef SORVELIN_WINDOW_PROGRAM
// What the window program is to do with the arguments.
enum class WindowHandOver {
  kNone,         // nothing: they ask for no window
  kWindow,       // show the window
  kFailedStart,  // show why a start that asked for the window failed, as nobody reads this
                 // program's standard error; where it cannot be run, this one says why
};

WindowHandOver windowHandOver(int argc, char** argv) {
  std::string error;
  const std::optional<sorvelin::CommandLine> line = sorvelin::parseCommandLine(argc, argv, error);
  if (line)
    return line->task == sorvelin::Task::kWindow ? WindowHandOver::kWindow : WindowHandOver::kNone;
  // A box needs a display, and a start that asked for the window.
  const bool boxWanted = sorvelin::startedWithoutATerminal() &&
                         !sorvelin::windowPlaces(sorvelin::CommandLine{}).empty() &&
                         sorvelin::asksForTheWindow(argc, argv);
  return boxWanted ? WindowHandOver::kFailedStart : WindowHandOver::kNone;
}

// Runs the window program on the same arguments in place of this process: the one beside this
// program's file, else the one where it is installed (windowProgramPlaces). Returns only when
// none can be run, with the reason.
std::string runTheWindowProgram(char** argv) {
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
      return "Cannot start the window program " + sorvelin::quotedForTerminal(path) + ": " +
             sorvelin::systemErrorText(errnum);
    }
    tried += (tried.empty() ? "" : " or ") + sorvelin::quotedForTerminal(path);
  }
  // Only the command line is installed, most likely: say where the window comes from.
  return "Cannot start the window program " + tried + ": " + sorvelin::systemErrorText(ENOENT) +
         "; it comes with the package sorvelin-converter, and --cdcat, --disclib and --search "
         "need no window";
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
    switch (windowHandOver(argc, argv)) {
      case WindowHandOver::kWindow:
        sorvelin::printDiagnostic(runTheWindowProgram(argv));
        return sorvelin::kExitFailure;
      case WindowHandOver::kFailedStart:
        // Without the window program, the failure is written here alone.
        (void)runTheWindowProgram(argv);
        break;
      case WindowHandOver::kNone:
        break;
    }
#endif
    sorvelin::prepareProcessSignals();
    // Read while this is the only thread, as it may have to be set to be read.
    (void)sorvelin::creationMask();
    return sorvelin::runProgram(argc, argv, kWindowStart, kStartFailureBox);
  } catch (const std::bad_alloc&) {
    sorvelin::printDiagnostic("Out of memory");
  } catch (const std::exception& e) {
    sorvelin::printDiagnostic(e.what());
  } catch (...) {
    sorvelin::printDiagnostic("Unexpected failure");
  }
  return sorvelin::kExitFailure;
}
