/*
 * Forks a child for the work, carries its returned text back through a pipe, and takes its exit
 * status and peak memory from wait4.
 */
#include "child_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process_memory.h"
#include "write_all.h"

namespace sorvelin::testing {

ChildRun runInChild(const std::function<std::string()>& work) {
  ChildRun run;
  int fds[2];
  if (::pipe(fds) != 0) return run;
  run.startBytes = residentKiB() * 1024;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return run;
  }
  if (pid == 0) {
    ::close(fds[0]);
    ::_exit(writeAll(fds[1], work()) == 0 ? 0 : 1);
  }
  ::close(fds[1]);
  // The pipe is drained before the wait, because a child whose report overfills it would block in
  // its write and never exit.
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) run.report.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  run.exitedNormally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peakBytes = static_cast<std::size_t>(usage.ru_maxrss) * 1024;  // ru_maxrss is in KiB
  return run;
}

}  // namespace sorvelin::testing
