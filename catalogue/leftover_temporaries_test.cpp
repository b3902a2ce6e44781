#include "leftover_temporaries.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "import_file.h"
#include "own_file.h"
#include "temp_dir.h"
#include "temporary_name.h"
#include "unique_fd.h"
#include "unnamed_files.h"

namespace sorvelin {
namespace {

using testing::directoryEntries;
using testing::readFile;
using testing::TempWorkingDir;
using testing::writeFile;

constexpr char kImportName[] = "import_cdcat.txt";

bool exists(const std::string& name) {
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0;
}

// Holds an exclusive lock on `name` through an open file of its own, as a process writing
// that temporary does.
UniqueFd lockedByAnother(const std::string& name) {
  UniqueFd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(fd) << name << ": " << std::strerror(errno);
  EXPECT_EQ(::flock(fd.get(), LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
  return fd;
}

struct SweepCase {
  const char* what;
  std::string name;
  std::function<void(const std::string& name)> make;
  bool removed;
};

// The sweep removes the leftovers of the import file it is given and nothing else: no file a
// process holds, no file that is not a plain file of this user, no file of another name; and
// it follows no link.
TEST(LeftoverTemporaries, OnlyUnheldTemporariesOfTheUserAreRemoved) {
  TempWorkingDir dir;
  writeFile("target", "a file a link points to");
  std::vector<UniqueFd> held;
  const auto file = [](const std::string& name) { writeFile(name, "left over"); };
  const auto heldFile = [&](const std::string& name) {
    writeFile(name, "being written");
    held.push_back(lockedByAnother(name));
  };
  const auto link = [](const std::string& name) {
    ASSERT_EQ(::symlink("target", name.c_str()), 0) << std::strerror(errno);
  };
  const auto fifo = [](const std::string& name) {
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0) << std::strerror(errno);
  };
  const auto directory = [](const std::string& name) {
    ASSERT_EQ(::mkdir(name.c_str(), 0700), 0) << std::strerror(errno);
  };
  const auto secondName = [](const std::string& name) {
    writeFile("target2", "a file of two names");
    ASSERT_EQ(::link("target2", name.c_str()), 0) << std::strerror(errno);
  };
  std::vector<SweepCase> cases = {
      {"a leftover", ".import_cdcat.txt.sorvelin-Ab3xY9", file, true},
      {"a leftover of letters", ".import_cdcat.txt.sorvelin-backup", file, true},
      {"a leftover of digits", ".import_cdcat.txt.sorvelin-000000", file, true},
      {"an empty leftover", ".import_cdcat.txt.sorvelin-EMPTY0",
       [](const std::string& name) { writeFile(name, ""); }, true},
      {"a leftover without read permission", ".import_cdcat.txt.sorvelin-wOnly1",
       [](const std::string& name) {
         writeFile(name, "left over");
         ASSERT_EQ(::chmod(name.c_str(), 0200), 0);
       },
       true},
      {"one a process holds", ".import_cdcat.txt.sorvelin-Held01", heldFile, false},
      {"a symlink named like one", ".import_cdcat.txt.sorvelin-Link01", link, false},
      {"a FIFO named like one", ".import_cdcat.txt.sorvelin-Fifo01", fifo, false},
      {"a directory named like one", ".import_cdcat.txt.sorvelin-Dir001", directory, false},
      {"a file of two names", ".import_cdcat.txt.sorvelin-Two001", secondName, false},
      {"the import file itself", kImportName, file, false},
      {"five characters", ".import_cdcat.txt.sorvelin-Ab3xY", file, false},
      {"seven characters", ".import_cdcat.txt.sorvelin-Ab3xY9z", file, false},
      {"no characters", ".import_cdcat.txt.sorvelin-", file, false},
      {"a character not a letter or digit", ".import_cdcat.txt.sorvelin-Ab-xY9", file, false},
      {"not hidden", "import_cdcat.txt.sorvelin-Ab3xY9", file, false},
      {"two dots", "..import_cdcat.txt.sorvelin-Ab3xY9", file, false},
      {"another mark", ".import_cdcat.txt.Sorvelin-Ab3xY9", file, false},
      {"another import file", ".import_disclib.txt.sorvelin-Ab3xY9", file, false},
      {"another case", ".Import_cdcat.txt.sorvelin-Ab3xY9", file, false},
      // Names that a user's backups may have: the import file's name, a dot and six letters.
      {"a name of the earlier form", "import_cdcat.txt.Ab3xY9", file, false},
      {"a backup", "import_cdcat.txt.backup", file, false},
      {"a backup of digits", "import_cdcat.txt.000000", file, false},
      {"a hidden name of the earlier form", ".import_cdcat.txt.Ab3xY9", file, false},
  };
  if (::geteuid() == 0) {
    cases.push_back({"another user's", ".import_cdcat.txt.sorvelin-Other1",
                     [](const std::string& name) {
                       writeFile(name, "another user's");
                       ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
                     },
                     false});
  }
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(c.make(c.name));
  }

  removeLeftoverTemporaries(".", kImportName);

  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(exists(c.name), !c.removed) << c.name;
  }
  EXPECT_EQ(readFile("target"), "a file a link points to") << "the link was followed";
  EXPECT_EQ(readFile("target2"), "a file of two names");
}

// The sweep of a folder given by its path works there, whatever the working directory.
TEST(LeftoverTemporaries, SweepsTheFolderItIsGiven) {
  TempWorkingDir dir;
  ASSERT_EQ(::mkdir("sub", 0700), 0);
  writeFile("sub/.import_cdcat.txt.sorvelin-Ab3xY9", "left over");
  writeFile(".import_cdcat.txt.sorvelin-Ab3xY9", "not in that folder");
  removeLeftoverTemporaries(dir.path() + "/sub", kImportName);
  EXPECT_FALSE(exists("sub/.import_cdcat.txt.sorvelin-Ab3xY9"));
  EXPECT_TRUE(exists(".import_cdcat.txt.sorvelin-Ab3xY9"));
}

// The moment between making a temporary and locking it: a sweep that locks it first takes it,
// and its maker gives it up for another.
TEST(LeftoverTemporaries, ANewTemporaryIsKeptOnceLockedAndGivenUpWhenASweepWasFirst) {
  TempWorkingDir dir;
  const std::string name = ".import_cdcat.txt.sorvelin-New001";
  const auto make = [&] {
    return UniqueFd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  };
  {
    SCOPED_TRACE("locked by its maker");
    const UniqueFd fd = make();
    ASSERT_TRUE(fd);
    EXPECT_EQ(lockNewTemporary(fd.get()), 0);
    removeLeftoverTemporaries(".", kImportName);
    EXPECT_TRUE(exists(name)) << "a sweep removed a temporary its maker holds";
    ASSERT_EQ(::unlink(name.c_str()), 0);
  }
  {
    SCOPED_TRACE("a sweep holds it");
    const UniqueFd fd = make();
    ASSERT_TRUE(fd);
    const UniqueFd sweep = lockedByAnother(name);
    EXPECT_EQ(lockNewTemporary(fd.get()), EEXIST);
    ASSERT_EQ(::unlink(name.c_str()), 0);
  }
  {
    SCOPED_TRACE("a sweep has removed it");
    const UniqueFd fd = make();
    ASSERT_TRUE(fd);
    ASSERT_EQ(::unlink(name.c_str()), 0);
    EXPECT_EQ(lockNewTemporary(fd.get()), EEXIST);
  }
}

// A file made without a name and locked before it is given one is never a leftover.
TEST(LeftoverTemporaries, AnUnnamedFileLockedBeforeItIsNamedIsKept) {
  TempWorkingDir dir;
  const UniqueFd fd(::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (!fd) GTEST_SKIP() << "the file system of " << dir.path() << " has no unnamed files";
  lockTemporary(fd.get());
  const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  ASSERT_EQ(::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, ".import_cdcat.txt.sorvelin-Link02",
                     AT_SYMLINK_FOLLOW),
            0)
      << std::strerror(errno);
  removeLeftoverTemporaries(".", kImportName);
  EXPECT_TRUE(exists(".import_cdcat.txt.sorvelin-Link02"));
}

// An import file under a temporary name is held for as long as it is written, and the
// conversion's own sweep removes only what was left before.
TEST(LeftoverTemporaries, AnImportFileBeingWrittenIsHeldAndOlderLeftoversGo) {
  TempWorkingDir dir;
  writeFile(".import_cdcat.txt.sorvelin-Old001", "left over");
  {
    ImportFile file(TemporaryFile::kNamed);
    int errnum = 0;
    ASSERT_TRUE(file.create(kImportName, errnum)) << std::strerror(errnum);
    const std::vector<std::string> entries = directoryEntries();
    ASSERT_EQ(entries.size(), 1u) << "the leftover was removed, the new temporary is there";
    ASSERT_NE(entries[0], ".import_cdcat.txt.sorvelin-Old001");
    EXPECT_TRUE(isTemporaryNameOf(entries[0], kImportName)) << entries[0];
    removeLeftoverTemporaries(".", kImportName);
    EXPECT_EQ(directoryEntries(), entries) << "a sweep removed the temporary being written";
    ConvertedRun line;
    line.append("line\r\n");
    ASSERT_TRUE(file.append(line));
    EXPECT_TRUE(file.commit(errnum)) << std::strerror(errnum);
  }
  EXPECT_EQ(directoryEntries(), std::vector<std::string>{kImportName});
  EXPECT_EQ(readFile(kImportName), "line\r\n");
}

// A temporary name is hidden beside the import file, in its folder, whether the file is named
// alone or by a path, and has the one form that the sweep takes for a temporary.
TEST(TemporaryName, IsHiddenBesideTheFileAndOfTheSweptForm) {
  struct Case {
    std::string path;
    std::string folder;  // with its slash
    std::string name;
  };
  const Case cases[] = {
      {"import_cdcat.txt", "", "import_cdcat.txt"},
      {"dir/import_disclib.txt", "dir/", "import_disclib.txt"},
      {"/tmp/a.b/import_cdcat.txt", "/tmp/a.b/", "import_cdcat.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string made = temporaryNameOf(c.path);
    const std::string prefix = c.folder + "." + c.name + ".sorvelin-";
    ASSERT_EQ(made.size(), prefix.size() + 6) << made;
    EXPECT_EQ(made.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(isTemporaryNameOf(made.substr(c.folder.size()), c.name)) << made;
    EXPECT_NE(temporaryNameOf(c.path), made) << "two tries made one name";
  }
}

// Who owns a file by the file system's word and by the FUSE mount it lies on: the user's own
// private mount gives the user every file, another ordinary user's mount gives the user none,
// and elsewhere the owner the file system shows decides.
TEST(OwnFile, TheMountDecidesOnFuseAndTheOwnerElsewhere) {
  constexpr uid_t kUser = 1000;
  const dev_t fuse = ::makedev(0, 42);
  const dev_t disk = ::makedev(8, 1);
  const std::string diskLine = "26 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
  const auto fuseLine = [](const std::string& type, const std::string& superOptions) {
    return "69 26 0:42 / /home/u/My\\040Stick rw,nosuid,nodev,relatime shared:40 - " + type +
           " /dev/sdb1 " + superOptions + "\n";
  };
  const std::string mine = fuseLine("fuse.fusefat", "rw,user_id=1000,group_id=100");
  const std::string mineForAll =
      fuseLine("fuse.fusefat", "rw,user_id=1000,group_id=100,allow_other");
  const std::string another = fuseLine("fuse.fusefat", "rw,user_id=1001,group_id=100,allow_other");
  const std::string rootsForAll = fuseLine("fuseblk", "rw,user_id=0,group_id=0,allow_other");
  struct Case {
    const char* what;
    std::string mountinfo;
    dev_t device;
    uid_t owner;  // as the file system shows it
    uid_t user;
    bool own;
  };
  const Case cases[] = {
      {"off FUSE, the user's", diskLine + mine, disk, kUser, kUser, true},
      {"off FUSE, root's", diskLine + mine, disk, 0, kUser, false},
      {"off FUSE, another user's", diskLine + mine, disk, 1001, kUser, false},
      {"no table, the user's", "", fuse, kUser, kUser, true},
      {"no table, shown as root's", "", fuse, 0, kUser, false},
      {"a device the table lacks", diskLine, fuse, kUser, kUser, true},
      {"the user's private mount, shown as root's", diskLine + mine, fuse, 0, kUser, true},
      {"the user's private mount, shown as another's", mine, fuse, 1001, kUser, true},
      {"of type fuse", fuseLine("fuse", "rw,user_id=1000,group_id=100"), fuse, 0, kUser, true},
      {"without optional fields",
       "69 26 0:42 / /mnt rw - fuse.fusefat fusefat rw,user_id=1000,group_id=100", fuse, 0, kUser,
       true},
      {"the user's mount open to others, shown as root's", mineForAll, fuse, 0, kUser, false},
      {"the user's mount open to others, the user's", mineForAll, fuse, kUser, kUser, true},
      {"another user's mount, shown as the user's", another, fuse, kUser, kUser, false},
      {"another user's mount, shown as root's", another, fuse, 0, kUser, false},
      {"another user's mount, for root", another, fuse, 0, 0, false},
      {"another user's private mount, for root",
       fuseLine("fuse.fusefat", "rw,user_id=1001,group_id=100"), fuse, 0, 0, false},
      {"root's mount for a desktop, the user's", rootsForAll, fuse, kUser, kUser, true},
      {"root's mount for a desktop, root's", rootsForAll, fuse, 0, kUser, false},
      {"root's private mount, for root", fuseLine("fuse.fusefat", "rw,user_id=0,group_id=0"), fuse,
       0, 0, true},
      {"a user id that only begins so", fuseLine("fuse.fusefat", "rw,user_id=10000"), fuse, 0,
       kUser, false},
      {"a user id of no number", fuseLine("fuse.fusefat", "rw,user_id=1000x"), fuse, kUser, kUser,
       false},
      {"no owner named", fuseLine("fuse.fusefat", "rw,group_id=100"), fuse, kUser, kUser, false},
      {"not FUSE, with such options", fuseLine("vfat", "rw,user_id=1000"), fuse, 0, kUser, false},
      {"a type that only begins so", fuseLine("fusectl", "rw,user_id=1000"), fuse, 0, kUser, false},
      {"a device whose number only ends so", mine, ::makedev(0, 2), 0, kUser, false},
      {"the source says so, not the options",
       "69 26 0:42 / /mnt rw - fuse.x user_id=1000 rw,user_id=1001", fuse, kUser, kUser, false},
      {"no separator", "69 26 0:42 / /mnt rw shared:1 fuse.x src rw,user_id=1000", fuse, 0, kUser,
       false},
      {"cut short", "69 26 0:42 / /mnt rw - fuse.x", fuse, 0, kUser, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct stat st {};
    st.st_dev = c.device;
    st.st_uid = c.owner;
    EXPECT_EQ(isOwnFileOf(st, c.user, c.mountinfo), c.own) << c.mountinfo;
  }
}

// The user's own files are those the file system says are the user's; another's stay
// another's, and so do root's for an ordinary user.
TEST(OwnFile, TheOwnerTheFileSystemGivesDecidesOffFuse) {
  TempWorkingDir dir;
  writeFile("mine", "");
  struct stat st;
  ASSERT_EQ(::stat("mine", &st), 0);
  EXPECT_TRUE(isOwnFile(st));
  st.st_uid = ::geteuid() + 1;
  EXPECT_FALSE(isOwnFile(st)) << "a file of another user on " << dir.path();
}

}  // namespace
}  // namespace sorvelin
