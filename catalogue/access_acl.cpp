#include "access_acl.h"

#include <endian.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace sorvelin {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

// Whether `errnum` means that the file has no such attribute or its file system keeps none.
bool noAcl(int errnum) { return errnum == ENODATA || errnum == EOPNOTSUPP || errnum == ENOTSUP; }

// `acl` with the permissions `mask` takes away taken from the entries that make the permission
// bits; empty when it is not an ACL of the form the kernel gives.
std::string limitedAcl(std::string_view acl, mode_t mask) {
  constexpr std::size_t kHeader = sizeof(posix_acl_xattr_header);
  constexpr std::size_t kEntry = sizeof(posix_acl_xattr_entry);
  if (acl.size() < kHeader || (acl.size() - kHeader) % kEntry != 0) return {};
  posix_acl_xattr_header header;
  std::memcpy(&header, acl.data(), kHeader);
  if (le32toh(header.a_version) != POSIX_ACL_XATTR_VERSION) return {};
  std::string limited(acl);
  const std::size_t entries = (acl.size() - kHeader) / kEntry;
  bool hasMask = false;
  for (std::size_t i = 0; i < entries; ++i) {
    posix_acl_xattr_entry entry;
    std::memcpy(&entry, acl.data() + kHeader + i * kEntry, kEntry);
    hasMask = hasMask || le16toh(entry.e_tag) == ACL_MASK;
  }
  for (std::size_t i = 0; i < entries; ++i) {
    char* const at = limited.data() + kHeader + i * kEntry;
    posix_acl_xattr_entry entry;
    std::memcpy(&entry, at, kEntry);
    const unsigned tag = le16toh(entry.e_tag);
    unsigned takenAway = 0;
    if (tag == ACL_USER_OBJ) takenAway = (mask >> 6) & 7;
    // The mask entry bounds every named entry and the owning group; without one the owning
    // group is the group class.
    if (tag == ACL_MASK || (tag == ACL_GROUP_OBJ && !hasMask)) takenAway = (mask >> 3) & 7;
    if (tag == ACL_OTHER) takenAway = mask & 7;
    entry.e_perm = htole16(static_cast<std::uint16_t>(le16toh(entry.e_perm) & ~takenAway));
    std::memcpy(at, &entry, kEntry);
  }
  return limited;
}

}  // namespace

int readAccessAcl(int fd, std::string& acl) {
  acl.clear();
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, kAccessAcl, nullptr, 0);
    if (size < 0) return noAcl(errno) ? 0 : errno;
    acl.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(fd, kAccessAcl, acl.data(), acl.size());
    if (got >= 0) {
      acl.resize(static_cast<std::size_t>(got));
      return 0;
    }
    // ERANGE: the ACL grew since its size was asked for.
    if (errno != ERANGE) {
      acl.clear();
      return noAcl(errno) ? 0 : errno;
    }
  }
}

int setAccessAcl(int fd, std::string_view acl, mode_t mask) {
  if (acl.empty()) return ::fremovexattr(fd, kAccessAcl) == 0 || noAcl(errno) ? 0 : errno;
  const std::string limited = limitedAcl(acl, mask);
  if (limited.empty()) return EINVAL;
  return ::fsetxattr(fd, kAccessAcl, limited.data(), limited.size(), 0) == 0 ? 0 : errno;
}

}  // namespace sorvelin
