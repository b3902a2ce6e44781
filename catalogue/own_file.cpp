#include "own_file.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "unique_fd.h"

namespace sorvelin {
namespace {

// The words of `text` between `separator`s, empty ones too.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> words;
  for (;;) {
    const std::size_t end = text.find(separator);
    words.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return words;
    text.remove_prefix(end + 1);
  }
}

bool isFuse(std::string_view type) {
  return type == "fuse" || type == "fuseblk" || type.starts_with("fuse.");
}

// Whether the super options of a FUSE mount say that `user` mounted it for no other user.
bool privateTo(std::string_view superOptions, uid_t user) {
  const std::string owner = "user_id=" + std::to_string(user);
  bool owned = false;
  for (const std::string_view option : split(superOptions, ',')) {
    if (option == "allow_other") return false;
    if (option == owner) owned = true;
  }
  return owned;
}

// The whole of /proc/self/mountinfo, empty when it cannot be read.
std::string mountinfo() {
  const UniqueFd fd(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
  std::string text;
  if (!fd) return text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) return text;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::string();  // a part may say wrong: none is used
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

bool isPrivateFuseMountOf(std::string_view mountinfo, dev_t device, uid_t user) {
  const std::string wanted =
      std::to_string(::major(device)) + ":" + std::to_string(::minor(device));
  for (const std::string_view line : split(mountinfo, '\n')) {
    // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS;
    // the kernel escapes a space, tab, newline or backslash within a field.
    const std::vector<std::string_view> fields = split(line, ' ');
    if (fields.size() < 10 || fields[2] != wanted) continue;
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    if (separator + 3 >= fields.size()) return false;
    // Every mount of a device shares one file system, and so its type and super options.
    return isFuse(fields[separator + 1]) && privateTo(fields[separator + 3], user);
  }
  return false;
}

bool isOwnFile(const struct stat& st) {
  const uid_t user = ::geteuid();
  return st.st_uid == user || isPrivateFuseMountOf(mountinfo(), st.st_dev, user);
}

}  // namespace sorvelin
