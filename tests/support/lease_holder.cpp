/*
 * Forks a child that takes a lease on a file, so that a test meets it as another process's lease.
 * Three pipes join the two: one carries the result of taking the lease, one passes on the kernel's
 * break notice, and one lets the test release the holder by closing its end. Once forked, the
 * constructor waits for that result, so the lease is held or refused before the test goes on.
 */
#include "lease_holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "unique_fd.h"
#include "write_all.h"

namespace sorvelin::testing {
namespace {

// How long the holder waits to be told to let go, far beyond any lease-break time, so that a
// test whose operation never opens the file still ends.
constexpr timespec kNoBreakBound{600, 0};

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(std::exchange(fd, -1));
}

}  // namespace

LeaseHolder::LeaseHolder(const std::string& name, int type, LetGo when) {
  int ready[2];
  int tell[2];
  int broken[2];
  if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(tell, O_CLOEXEC) != 0 ||
      ::pipe2(broken, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  std::fflush(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    for (const int fd : {ready[0], ready[1], tell[0], tell[1], broken[0], broken[1]}) ::close(fd);
    return;
  }
  if (pid_ == 0) {
    // The child must drop its own copy of tell[1], or its read of tell[0] would not reach end of
    // file when the test closes the other copy.
    for (const int fd : {ready[0], tell[1], broken[0]}) ::close(fd);
    // The kernel tells a lease holder with SIGIO, which here is waited for instead of handled.
    sigset_t breakSignal;
    // Blocked before the lease is taken, a break that comes early stays pending until
    // sigtimedwait(); unblocked, SIGIO's default action would end the child.
    sigemptyset(&breakSignal);
    sigaddset(&breakSignal, SIGIO);
    ::sigprocmask(SIG_BLOCK, &breakSignal, nullptr);
    const UniqueFd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    int result = fd && ::fcntl(fd.get(), F_SETLEASE, type) == 0 ? 0 : errno;
    if (::write(ready[1], &result, sizeof result) != sizeof result || result != 0) ::_exit(2);
    if (::sigtimedwait(&breakSignal, nullptr, &kNoBreakBound) != SIGIO) ::_exit(1);
    (void)::write(broken[1], "b", 1);
    char byte;
    // Until the test closes its end, or ends.
    if (when == LetGo::kWhenTold) (void)retryInterrupted([&] { return ::read(tell[0], &byte, 1); });
    ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
    ::_exit(0);
  }
  for (const int fd : {ready[1], tell[0], broken[1]}) ::close(fd);
  tell_ = tell[1];
  broken_ = broken[0];
  int result = 0;
  // A child that ends before reporting gives a short read, since the parent has closed ready[1];
  // that counts as EIO.
  if (::read(ready[0], &result, sizeof result) != sizeof result) result = EIO;
  ::close(ready[0]);
  if (result != 0) error_ = std::string("cannot take a lease: ") + std::strerror(result);
}

bool LeaseHolder::waitForBreak() {
  char byte;
  return broken_ >= 0 && retryInterrupted([&] { return ::read(broken_, &byte, 1); }) == 1;
}

bool LeaseHolder::letGo() {
  closeIfOpen(tell_);
  closeIfOpen(broken_);
  if (pid_ <= 0) return false;
  int status = 0;
  // pid_ becomes -1, so a second call, such as the destructor's after an explicit letGo(), returns
  // false without waiting.
  const bool reaped = ::waitpid(std::exchange(pid_, -1), &status, 0) > 0;
  return reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string leasesUnavailable() {
  const char* const probe = "lease-probe";
  const UniqueFd fd(::open(probe, O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  std::string reason;
  if (!fd || ::fcntl(fd.get(), F_SETLEASE, F_RDLCK) != 0) {
    reason = std::string("this machine gives no leases: ") + std::strerror(errno);
  } else {
    ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
  }
  ::unlink(probe);
  return reason;
}

}  // namespace sorvelin::testing
