// Who may read a new import file that replaces an earlier one, end to end: it takes the earlier
// file's permission bits and access ACL, less what the umask of the user who converts takes
// away, so that an earlier file planted by someone else cannot make it readable to them.
#include <endian.h>
#include <gtest/gtest.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "import_samples.h"
#include "operation.h"
#ifdef SORVELIN_RUNS_THE_PROGRAM
#include "program_run.h"
#endif
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

constexpr std::uint32_t kNoId = ACL_UNDEFINED_ID;

struct AclEntry {
  std::uint16_t tag;
  std::uint16_t perm;
  std::uint32_t id = kNoId;
  bool operator==(const AclEntry&) const = default;
};
using Acl = std::vector<AclEntry>;

std::ostream& operator<<(std::ostream& out, const AclEntry& e) {
  return out << "{tag " << e.tag << ", perm " << e.perm << ", id " << e.id << "}";
}

// The attribute form of `acl`, whose entries are in the kernel's order.
std::string encoded(const Acl& acl) {
  posix_acl_xattr_header header{htole32(POSIX_ACL_XATTR_VERSION)};
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  for (const AclEntry& e : acl) {
    const posix_acl_xattr_entry entry{htole16(e.tag), htole16(e.perm), htole32(e.id)};
    bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  }
  return bytes;
}

// The ACL `attribute` of `name`; nothing when it has none.
std::optional<Acl> aclOf(const std::string& name, const char* attribute) {
  char bytes[4096];
  const ssize_t size = ::getxattr(name.c_str(), attribute, bytes, sizeof bytes);
  if (size < 0) {
    EXPECT_EQ(errno, ENODATA) << std::strerror(errno);
    return std::nullopt;
  }
  Acl acl;
  for (std::size_t at = sizeof(posix_acl_xattr_header);
       at + sizeof(posix_acl_xattr_entry) <= static_cast<std::size_t>(size);
       at += sizeof(posix_acl_xattr_entry)) {
    posix_acl_xattr_entry entry;
    std::memcpy(&entry, bytes + at, sizeof entry);
    acl.push_back({le16toh(entry.e_tag), le16toh(entry.e_perm), le32toh(entry.e_id)});
  }
  return acl;
}

constexpr const char* kAccess = "system.posix_acl_access";
constexpr const char* kDefault = "system.posix_acl_default";

// Sets the ACL `attribute` of `name`; false where its file system keeps none.
bool setAcl(const std::string& name, const char* attribute, const Acl& acl) {
  const std::string bytes = encoded(acl);
  if (::setxattr(name.c_str(), attribute, bytes.data(), bytes.size(), 0) == 0) return true;
  EXPECT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP) << std::strerror(errno);
  return false;
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The ACL of the issue: the owning group may read, the group class write, one named user
// read and write and another nothing, who would otherwise have what others have.
const Acl kEarlierAcl = {
    {ACL_USER_OBJ, 6},  {ACL_USER, 6, 23456}, {ACL_USER, 0, 34567},
    {ACL_GROUP_OBJ, 4}, {ACL_MASK, 6},        {ACL_OTHER, 4},
};

// `acl` with what `umask` takes away taken from its owner, mask and others entries.
Acl limitedBy(Acl acl, mode_t umask) {
  for (AclEntry& e : acl) {
    if (e.tag == ACL_USER_OBJ) e.perm &= ~(umask >> 6) & 7;
    if (e.tag == ACL_MASK) e.perm &= ~(umask >> 3) & 7;
    if (e.tag == ACL_OTHER) e.perm &= ~umask & 7;
  }
  return acl;
}

// The permission bits that go with `acl`.
mode_t modeOf(const Acl& acl) {
  mode_t mode = 0;
  for (const AclEntry& e : acl) {
    if (e.tag == ACL_USER_OBJ) mode |= e.perm << 6;
    if (e.tag == ACL_MASK) mode |= e.perm << 3;
    if (e.tag == ACL_OTHER) mode |= e.perm;
  }
  return mode;
}

// Writes "a.sorv" and an earlier import file with the access ACL kEarlierAcl; false where the
// file system keeps no ACLs.
bool writeEarlierFileWithAcl() {
  writeFile("a.sorv", convertibleLines(3));
  writeFile("import_cdcat.txt", kEarlierImport);
  return setAcl("import_cdcat.txt", kAccess, kEarlierAcl);
}

void expectAcl(const std::optional<Acl>& expected, mode_t mode) {
  EXPECT_EQ(aclOf("import_cdcat.txt", kAccess), expected);
  struct stat st {};
  ASSERT_EQ(::stat("import_cdcat.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, mode);
  EXPECT_TRUE(readFile("import_cdcat.txt") == convertedCdCatLines(3));
}

// The earlier file's named entries, its owning group and its mask come to the new file, the
// umask taking away what it takes from a new file.
TEST(ImportFilePermissions, AccessAclOfTheEarlierFileIsKept) {
  TempWorkingDir dir;
  if (!writeEarlierFileWithAcl())
    GTEST_SKIP() << "the temporary folder's file system keeps no ACLs";

  EXPECT_EQ(runOperation(Operation::kCdCat, {"a.sorv"}).messages, std::vector{resultMessage("0")});

  const Acl expected = limitedBy(kEarlierAcl, currentUmask());
  expectAcl(expected, modeOf(expected));
}

// An earlier file without an ACL gives the new one none, though the folder's default ACL would
// give a new file entries of its own.
TEST(ImportFilePermissions, EarlierFileWithoutAclGivesNone) {
  TempWorkingDir dir;
  writeFile("a.sorv", convertibleLines(3));
  writeFile("import_cdcat.txt", kEarlierImport);
  ASSERT_EQ(::chmod("import_cdcat.txt", 0640), 0);
  const Acl folderDefault = {
      {ACL_USER_OBJ, 7}, {ACL_USER, 7, 23456}, {ACL_GROUP_OBJ, 5}, {ACL_MASK, 7}, {ACL_OTHER, 5}};
  if (!setAcl(".", kDefault, folderDefault))
    GTEST_SKIP() << "the temporary folder's file system keeps no ACLs";

  EXPECT_EQ(runOperation(Operation::kCdCat, {"a.sorv"}).messages, std::vector{resultMessage("0")});

  expectAcl(std::nullopt, 0640 & ~currentUmask());
}

#ifdef SORVELIN_RUNS_THE_PROGRAM

// `mode` as the shell writes it, in octal.
std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

// Starts the program with the umask `umask`.
std::vector<std::string> withUmask(mode_t umask) {
  return {"/bin/sh", "-c", "umask " + octal(umask) + R"( && exec "$0" "$@")"};
}

// The new import file gets the earlier file's mode less the umask: an earlier file that others
// may read or write, perhaps planted by them, does not make what this user converts theirs.
TEST(ImportFilePermissions, ModeIsTheEarlierFilesLessTheUmask) {
  struct Case {
    mode_t umask;
    mode_t earlier;
    mode_t expected;
  };
  const Case cases[] = {{077, 0666, 0600}, {027, 0666, 0640}, {022, 0640, 0640}, {0, 0604, 0604}};
  for (const Case& c : cases) {
    SCOPED_TRACE("umask " + octal(c.umask) + ", earlier mode " + octal(c.earlier));
    TempWorkingDir dir;
    writeFile("a.sorv", convertibleLines(3));
    writeFile("import_cdcat.txt", kEarlierImport);
    ASSERT_EQ(::chmod("import_cdcat.txt", c.earlier), 0);

    const ProgramRun run = runConverter({"--cdcat", "."}, {.launcher = withUmask(c.umask)});

    EXPECT_EQ(run.status, 0) << run.err;
    struct stat st {};
    ASSERT_EQ(::stat("import_cdcat.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    EXPECT_TRUE(readFile("import_cdcat.txt") == convertedCdCatLines(3));
  }
}

// Under umask 077 the kept ACL's mask and others entries lose all they granted, so that no
// named entry or group gains; the entries themselves stay.
TEST(ImportFilePermissions, KeptAclGrantsNoMoreThanTheUmaskAllows) {
  TempWorkingDir dir;
  if (!writeEarlierFileWithAcl())
    GTEST_SKIP() << "the temporary folder's file system keeps no ACLs";

  const ProgramRun run = runConverter({"--cdcat", "."}, {.launcher = withUmask(077)});

  EXPECT_EQ(run.status, 0) << run.err;
  const Acl expected = {
      {ACL_USER_OBJ, 6},  {ACL_USER, 6, 23456}, {ACL_USER, 0, 34567},
      {ACL_GROUP_OBJ, 4}, {ACL_MASK, 0},        {ACL_OTHER, 0},
  };
  expectAcl(expected, 0600);
}

#endif

}  // namespace
}  // namespace sorvelin::testing
