#pragma once

#include <cerrno>
#include <string_view>

namespace sorvelin {

// The rule for EINTR in catalogue/ and program/: every call that may wait, on another process
// (a FIFO, a lease, a FUSE file system, a terminal) or on the disk, is made through
// retryInterrupted(), so that a signal whose handler returns never fails an operation: open and
// openat, read and pread, write and sendfile, fsync, ftruncate and fallocate. close() is the
// one exception, never made again: Linux frees the descriptor even when it reports EINTR, and a
// second close could close one that another thread has just been given. Calls that do not wait
// (fstat, fcntl(F_GETFD), flock with LOCK_NB) and those on names (link, rename, unlink),
// whose failure the caller reports, are made once.
//
// Calls `call()` again for as long as it fails with EINTR, and returns its last result. A call
// fails when it returns a negative number, as a system call's -1. Safe in a signal handler when
// `call` is.
template <class Call>
auto retryInterrupted(Call&& call) {
  for (;;) {
    auto result = call();
    if (!(result < 0) || errno != EINTR) return result;
  }
}

// Writes all of `bytes` to `fd`, going on after short writes and interrupted calls. Returns 0,
// or the errno of the write that failed (some bytes may have been written before it).
int writeAll(int fd, std::string_view bytes);

}  // namespace sorvelin
