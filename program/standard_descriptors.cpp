#include "standard_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system_error.h"
#include "write_all.h"

namespace sorvelin {
namespace {

struct StandIn {
  int fd;
  const char* what;
  const char* device;
  int accessMode;
};

constexpr StandIn kStandIns[] = {
    {STDIN_FILENO, "standard input", "/dev/full", O_WRONLY},
    {STDOUT_FILENO, "standard output", "/dev/null", O_RDONLY},
    {STDERR_FILENO, "standard error", "/dev/null", O_RDONLY},
};

bool isClosed(int fd) { return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// 0, or the errno of a failed open; anything but a device in the device's place is refused,
// since a file there would keep whatever lands on it.
int openStandIn(const StandIn& standIn) {
  const int fd = retryInterrupted(
      [&] { return ::open(standIn.device, standIn.accessMode | O_NOFOLLOW | O_NOCTTY); });
  if (fd < 0) return errno;
  struct stat st;
  // Every lower number is open by now, so the open takes the closed one.
  if (fd != standIn.fd || ::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    ::close(fd);
    return ENODEV;
  }
  return 0;
}

}  // namespace

std::string openClosedStandardDescriptors() {
  for (const StandIn& standIn : kStandIns) {
    if (!isClosed(standIn.fd)) continue;
    if (const int errnum = openStandIn(standIn); errnum != 0) {
      return std::string("Cannot open ") + standIn.device + " for the closed " + standIn.what +
             ": " + systemErrorText(errnum);
    }
  }
  return {};
}

}  // namespace sorvelin
