/*
 * Checks that SIGXFSZ is ignored before lowering RLIMIT_FSIZE, and puts the saved limits back only
 * if the lowering succeeded.
 */
#include "file_size_limit.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace sorvelin::testing {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  struct sigaction current {};
  if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_IGN) {
    ADD_FAILURE() << "a write past the file-size limit would end this process: call "
                     "prepareProcessSignals() first, as the program does";
    return;
  }
  if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) {
    ADD_FAILURE() << "getrlimit";
    return;
  }
  rlimit limited = saved_;
  // Only the soft limit changes; with the hard one kept, raising the soft one back needs no
  // privilege.
  limited.rlim_cur = bytes;
  set_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  if (!set_) ADD_FAILURE() << "setrlimit";
}

FileSizeLimit::~FileSizeLimit() {
  if (set_) ::setrlimit(RLIMIT_FSIZE, &saved_);
}

}  // namespace sorvelin::testing
