#include "own_file.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "unique_fd.h"
#include "write_all.h"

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

// Who may reach a FUSE mount.
struct FuseMount {
  std::optional<uid_t> owner;  // none when its options name none
  bool openToOthers = false;
};

// The number that `text` spells in decimal, if it does, and fits a uid_t.
std::optional<uid_t> uidOf(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  unsigned long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > static_cast<uid_t>(-1)) return std::nullopt;
  return static_cast<uid_t>(value);
}

// The FUSE mount of `device` by `mountinfo`; none when the device's file system is not FUSE or
// the table lacks it.
std::optional<FuseMount> fuseMountOf(std::string_view mountinfo, dev_t device) {
  const std::string wanted =
      std::to_string(::major(device)) + ":" + std::to_string(::minor(device));
  for (const std::string_view line : split(mountinfo, '\n')) {
    // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS;
    // the kernel escapes a space, tab, newline or backslash within a field.
    const std::vector<std::string_view> fields = split(line, ' ');
    if (fields.size() < 10 || fields[2] != wanted) continue;
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    // Every mount of a device shares one file system, and so its type and super options.
    if (separator + 3 >= fields.size() || !isFuse(fields[separator + 1])) return std::nullopt;
    FuseMount mount;
    for (const std::string_view option : split(fields[separator + 3], ',')) {
      if (option == "allow_other") mount.openToOthers = true;
      if (option.starts_with("user_id=")) mount.owner = uidOf(option.substr(8));
    }
    return mount;
  }
  return std::nullopt;
}

// The whole of /proc/self/mountinfo, empty when it cannot be read.
std::string mountinfo() {
  const UniqueFd fd(
      retryInterrupted([] { return ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC); }));
  std::string text;
  if (!fd) return text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = retryInterrupted([&] { return ::read(fd.get(), buffer, sizeof buffer); });
    if (n == 0) return text;
    if (n < 0) return std::string();  // a part may say wrong: none is used
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

bool isOwnFileOf(const struct stat& st, uid_t user, std::string_view mountinfo) {
  const bool ownerSaysSo = st.st_uid == user;
  const std::optional<FuseMount> fuse = fuseMountOf(mountinfo, st.st_dev);
  if (!fuse) return ownerSaysSo;
  // A mount whose owner its options do not name is taken for another user's.
  if (!fuse->owner) return false;
  if (*fuse->owner == user) return !fuse->openToOthers || ownerSaysSo;
  return *fuse->owner == 0 && ownerSaysSo;
}

bool isOwnFile(const struct stat& st) { return isOwnFileOf(st, ::geteuid(), mountinfo()); }

}  // namespace sorvelin
