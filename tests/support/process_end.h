#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <string>

namespace sorvelin::testing {

// How a process ended by `signal` is shown by endText().
inline std::string signalEnd(int signal) { return std::string("signal ") + ::strsignal(signal); }

// How a child ended, as "exit N" or "signal NAME".
inline std::string endText(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return signalEnd(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Gives the signals that prepareProcessSignals() sets up their default actions, as a program
// started from a terminal finds them (a shell starts its background jobs with SIGINT ignored,
// and an ignored signal stays ignored across exec).
inline void resetSignalsAsAtStart() {
  for (const int signal : {SIGINT, SIGHUP, SIGTERM, SIGXFSZ}) ::signal(signal, SIG_DFL);
}

}  // namespace sorvelin::testing
