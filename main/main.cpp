#include <exception>
#include <new>
#include <string>

#include "diagnostic.h"
#include "exit_status.h"
#include "process_signals.h"
#include "program.h"
#include "standard_descriptors.h"
#if SORVELIN_WITH_WINDOW
#include "window_run.h"
#endif

namespace {

// The one place the window is linked in; a build without it runs the command line alone.
#if SORVELIN_WITH_WINDOW
constexpr sorvelin::WindowStart kWindowStart = sorvelin::startWindow;
#else
constexpr sorvelin::WindowStart kWindowStart = nullptr;
#endif

}  // namespace

int main(int argc, char* argv[]) {
  // First of all, so that no file the program opens can take the place of a closed 0, 1 or 2.
  if (const std::string failure = sorvelin::openClosedStandardDescriptors(); !failure.empty()) {
    sorvelin::printDiagnostic(failure);
    return sorvelin::kExitFailure;
  }
  sorvelin::prepareProcessSignals();
  // Whatever escapes is a failure to report, never a success and never an abort.
  try {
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
