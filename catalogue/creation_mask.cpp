#include "creation_mask.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "unique_fd.h"
#include "write_all.h"

namespace sorvelin {
namespace {

// The mask from the "Umask:" line of /proc/self/status (Linux 4.7 and later), or false.
bool maskFromProc(mode_t& mask) {
  const UniqueFd fd(
      retryInterrupted([] { return ::open("/proc/self/status", O_RDONLY | O_CLOEXEC); }));
  if (!fd) return false;
  char buffer[4096];
  std::size_t used = 0;
  for (;;) {
    const ssize_t n =
        retryInterrupted([&] { return ::read(fd.get(), buffer + used, sizeof buffer - used); });
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
    if (used == sizeof buffer) break;  // the line comes early in the file
  }
  const std::string_view status(buffer, used);
  constexpr std::string_view kKey = "\nUmask:";
  std::size_t at = status.find(kKey);
  if (at == std::string_view::npos) return false;
  at += kKey.size();
  while (at < status.size() && (status[at] == '\t' || status[at] == ' ')) ++at;
  mode_t value = 0;
  std::size_t digits = 0;
  for (; at < status.size() && status[at] >= '0' && status[at] <= '7'; ++at, ++digits)
    value = value * 8 + static_cast<mode_t>(status[at] - '0');
  if (digits == 0 || value > 0777) return false;
  mask = value;
  return true;
}

mode_t readMask() {
  mode_t mask = 0;
  if (maskFromProc(mask)) return mask;
  // The mask cannot be read without being set: set to one that takes more away, so that a file
  // another thread made in the moment between would be closed to others, never opened to them.
  mask = ::umask(077);
  ::umask(mask);
  return mask;
}

}  // namespace

mode_t creationMask() {
  static const mode_t mask = readMask();
  return mask;
}

}  // namespace sorvelin
