#include <exception>
#include <new>

#include "diagnostic.h"
#include "exit_status.h"
#include "process_signals.h"
#include "program.h"

int main(int argc, char* argv[]) {
  sorvelin::prepareProcessSignals();
  // Whatever escapes is a failure to report, never a success and never an abort.
  try {
    return sorvelin::runProgram(argc, argv);
  } catch (const std::bad_alloc&) {
    sorvelin::printDiagnostic("out of memory");
  } catch (const std::exception& e) {
    sorvelin::printDiagnostic(e.what());
  } catch (...) {
    sorvelin::printDiagnostic("unexpected failure");
  }
  return sorvelin::kExitFailure;
}
