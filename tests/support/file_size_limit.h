#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>

namespace sorvelin::testing {

// Lets this process write files no larger than `bytes` while the object lives, as a disk that
// fills up: writes past the limit fail with EFBIG instead of raising SIGXFSZ. Restores the
// limit and the signal's handling on destruction. Needs no privileges.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit();

 private:
  rlimit saved_{};
  struct sigaction savedAction_ {};
};

}  // namespace sorvelin::testing
