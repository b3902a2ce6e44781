#pragma once

#include <sys/resource.h>
#include <sys/types.h>

namespace sorvelin::testing {

// Lets this process write files no larger than `bytes` while the object lives, as a disk that
// fills up, and restores the limit on destruction. Needs no privileges. Writes past the limit
// fail with EFBIG only once the program's own signal set-up (prepareProcessSignals()) has run;
// before that the limit would end the process, so the test fails and no limit is set.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit();

 private:
  bool set_ = false;
  rlimit saved_{};
};

}  // namespace sorvelin::testing
