#pragma once

#include <cerrno>
#include <string_view>

namespace sorvelin {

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
