#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace sorvelin::testing {

// Whether strace can trace a program here (it is installed and ptrace is allowed).
inline bool straceWorks() {
  return std::system("strace -qq -o /dev/null -e trace=none true >/dev/null 2>&1") == 0;
}

// A launcher (RunOptions::launcher) that runs the program, and the threads it starts, under
// strace with `injection` on the system call `call`, as `strace -e inject=<call>:<injection>`
// takes it (such as "signal=TERM:when=1": that signal at the call's first entry). The
// program's status is strace's, which ends by the signal that ended the program.
inline std::vector<std::string> straceLauncher(const std::string& call,
                                               const std::string& injection) {
  return {"strace",
          "-f",
          "-qq",
          "-o",
          "/dev/null",
          "-e",
          "trace=" + call,
          "-e",
          "inject=" + call + ":" + injection,
          "--"};
}

}  // namespace sorvelin::testing
