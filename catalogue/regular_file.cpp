#include "regular_file.h"

#include <fcntl.h>

#include <cerrno>

#include "write_all.h"

namespace sorvelin {
namespace {

UniqueFd openRetrying(const std::string& name, int flags) {
  return UniqueFd(retryInterrupted([&] { return ::open(name.c_str(), flags); }));
}

}  // namespace

UniqueFd openRegularFile(const std::string& name, int accessMode, struct stat& st, int& errnum,
                         LastLink lastLink) {
  const bool refuseLink = lastLink == LastLink::kRefuse;
  const int flags = accessMode | O_CLOEXEC | O_NOCTTY | (refuseLink ? O_NOFOLLOW : 0);
  // O_NONBLOCK keeps a FIFO or device put in the file's place from holding the open up.
  UniqueFd fd = openRetrying(name, flags | O_NONBLOCK);
  if (!fd && errno == EWOULDBLOCK) {
    // Another program holds a lease, which only a regular file can have, and has been told to
    // let go: wait for that as a plain open would. Anything else keeps the refusal.
    const int refusal = errno;
    if (::fstatat(AT_FDCWD, name.c_str(), &st, refuseLink ? AT_SYMLINK_NOFOLLOW : 0) == 0 &&
        S_ISREG(st.st_mode)) {
      fd = openRetrying(name, flags);
    } else {
      errno = refusal;
    }
  }
  if (!fd) {
    errnum = errno;
    return fd;
  }
  if (::fstat(fd.get(), &st) != 0) {
    errnum = errno;
    return UniqueFd();
  }
  if (S_ISDIR(st.st_mode)) {
    errnum = EISDIR;
    return UniqueFd();
  }
  if (!S_ISREG(st.st_mode)) {
    errnum = EINVAL;
    return UniqueFd();
  }
  return fd;
}

}  // namespace sorvelin
