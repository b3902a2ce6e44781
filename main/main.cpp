#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <new>
#include <string>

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
// program's file, else the one where it is installed. Returns only when neither can be run,
// with the reason reported.
int handOverToTheWindow(char** argv) {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string folder = length > 0 ? std::string(self, std::size_t(length)) : std::string();
  folder.resize(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/') + 1);
  // The reason told is the first one other than a missing file, else the last place tried.
  std::string reported;
  int errnum = 0;
  for (const char* relative : {SORVELIN_WINDOW_PROGRAM, SORVELIN_INSTALLED_WINDOW_PROGRAM}) {
    const std::string path = folder + relative;
    ::execv(path.c_str(), argv);
    if (errnum == 0 || errnum == ENOENT) {
      errnum = errno;
      reported = path;
    }
  }
  sorvelin::printDiagnostic("cannot start the window program \"" + reported +
                            "\": " + sorvelin::systemErrorText(errnum));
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
    sorvelin::printDiagnostic("out of memory");
  } catch (const std::exception& e) {
    sorvelin::printDiagnostic(e.what());
  } catch (...) {
    sorvelin::printDiagnostic("unexpected failure");
  }
  return sorvelin::kExitFailure;
}
