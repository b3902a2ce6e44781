// How a conversion replaces what stands under the import file's name, end to end: a link there
// is replaced as a name and whatever it points to is left alone; the new file reaches the disk
// before it takes the name; and where the folder takes no new file from the user, an earlier
// file the user may write is overwritten in place once the whole result is ready.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "entered_dir.h"
#include "ext4_image.h"
#include "import_samples.h"
#include "operation.h"
#include "process_signals.h"
#include "temp_dir.h"
#include "unique_fd.h"
#include "unnamed_files.h"
#include "unprivileged.h"
#include "write_all.h"

namespace sorvelin::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;
constexpr std::uint64_t kMiB = 1024 * 1024;

// Ends the process by SIGALRM, failing the test, unless it is destroyed within `seconds`: a
// conversion that waits on a FIFO's other end would otherwise hang the test.
class Deadline {
 public:
  explicit Deadline(unsigned seconds) { ::alarm(seconds); }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  ~Deadline() { ::alarm(0); }
};

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// What stands under a name, not following a link, and a regular file's bytes.
struct FileState {
  bool exists = false;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  ino_t inode = 0;
  dev_t device = 0;  // what a device file stands for
  std::string bytes;

  bool operator==(const FileState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FileState& s) {
  if (!s.exists) return out << "nothing";
  return out << "mode 0" << std::oct << s.mode << std::dec << ", owner " << s.uid << ":" << s.gid
             << ", inode " << s.inode << ", " << s.bytes.size() << " bytes";
}

FileState stateOf(const std::string& name) {
  FileState state;
  struct stat st;
  if (::lstat(name.c_str(), &st) != 0) return state;
  state = {true, st.st_mode, st.st_uid, st.st_gid, st.st_ino, st.st_rdev, ""};
  if (S_ISREG(st.st_mode)) state.bytes = readFile(name);
  return state;
}

// Gives `name` another user's owner and group where this process may (as root).
void giveToOtherUser(const std::string& name) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(name.c_str(), kOtherUser, kOtherGroup), 0);
  }
}

struct LinkCase {
  const char* what;
  // Makes what the link points to, in the folder "outside", and returns its path.
  std::function<std::string()> makeTarget;
};

// A link in the import file's place, wherever it points, is replaced by a new regular file of
// the running user's with the mode of a new file; what it points to is never opened, taken over
// or written.
TEST(ImportFileReplacement, LinkInTheImportFilesPlaceIsReplacedAndItsTargetLeftAlone) {
  const LinkCase cases[] = {
      {"a set-user-ID program of root's",
       [] {
         writeFile("outside/program", "#!/bin/sh\necho kept\n");
         EXPECT_EQ(::chmod("outside/program", 04755), 0);
         return std::string("outside/program");
       }},
      {"another user's private file",
       [] {
         writeFile("outside/private", kEarlierImport);
         EXPECT_EQ(::chmod("outside/private", 0600), 0);
         giveToOtherUser("outside/private");
         return std::string("outside/private");
       }},
      {"a device", [] { return std::string("/dev/null"); }},
      {"a FIFO",
       [] {
         EXPECT_EQ(::mkfifo("outside/fifo", 0666), 0);
         return std::string("outside/fifo");
       }},
      {"nothing", [] { return std::string("outside/missing"); }},
  };
  const mode_t newFileMode = 0666 & ~currentUmask();
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(std::string("a link to ") + c.what);
    TempWorkingDir dir;
    ASSERT_EQ(::mkdir("outside", 0755), 0);
    writeFile("a.sorv", convertibleLines(3));
    const std::string target = c.makeTarget();
    const std::string absoluteTarget = std::filesystem::absolute(target).string();
    ASSERT_EQ(::symlink(absoluteTarget.c_str(), "import_cdcat.txt"), 0) << std::strerror(errno);
    const FileState before = stateOf(target);

    Outcome outcome;
    {
      const Deadline deadline(30);
      outcome = runOperation(Operation::kCdCat, {"a.sorv"});
    }

    EXPECT_EQ(outcome.messages, std::vector{resultMessage("0")});
    EXPECT_EQ(stateOf(target), before) << "what the link pointed to is as it was";
    struct stat st;
    ASSERT_EQ(::lstat("import_cdcat.txt", &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode)) << "the link itself was replaced";
    EXPECT_EQ(st.st_mode & 07777, newFileMode) << "no set-user-ID bit, nobody else's mode";
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_gid, ::getegid());
    EXPECT_TRUE(readFile("import_cdcat.txt") == convertedCdCatLines(3));
    EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", "import_cdcat.txt", "outside"}));
  }
}

// A FIFO or a socket under the import file's name is replaced as a name too, never opened: a
// FIFO would hold the conversion up until a reader came.
TEST(ImportFileReplacement, SpecialFileInTheImportFilesPlaceIsReplaced) {
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"a FIFO", [] { ASSERT_EQ(::mkfifo("import_cdcat.txt", 0644), 0); }},
      {"a socket",
       [] {
         const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strcpy(address.sun_path, "import_cdcat.txt");
         ASSERT_EQ(
             ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
             << std::strerror(errno);
       }},
  };
  for (const auto& [what, make] : cases) {
    SCOPED_TRACE(what);
    TempWorkingDir dir;
    writeFile("a.sorv", convertibleLines(3));
    make();

    Outcome outcome;
    {
      const Deadline deadline(30);
      outcome = runOperation(Operation::kCdCat, {"a.sorv"});
    }

    EXPECT_EQ(outcome.messages, std::vector{resultMessage("0")});
    struct stat st;
    ASSERT_EQ(::lstat("import_cdcat.txt", &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~currentUmask());
    EXPECT_TRUE(readFile("import_cdcat.txt") == convertedCdCatLines(3));
    EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", "import_cdcat.txt"}));
  }
}

// An earlier regular import file gives its permission bits to the new one, less those the
// umask takes away, but never the set-user-ID, set-group-ID or sticky bit: an import file is
// text.
TEST(ImportFileReplacement, SpecialModeBitsOfTheEarlierFileAreNotCarriedOver) {
  for (const mode_t earlier : {04755, 02750, 01644, 07777}) {
    SCOPED_TRACE("earlier mode 0" + std::to_string(earlier / 512) +
                 std::to_string(earlier / 64 % 8) + std::to_string(earlier / 8 % 8) +
                 std::to_string(earlier % 8));
    TempWorkingDir dir;
    writeFile("a.sorv", convertibleLines(3));
    writeFile("import_cdcat.txt", kEarlierImport);
    ASSERT_EQ(::chmod("import_cdcat.txt", earlier), 0);

    EXPECT_EQ(runOperation(Operation::kCdCat, {"a.sorv"}).messages,
              std::vector{resultMessage("0")});
    struct stat st;
    ASSERT_EQ(::lstat("import_cdcat.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, earlier & 0777 & ~currentUmask());
    EXPECT_TRUE(readFile("import_cdcat.txt") == convertedCdCatLines(3));
  }
}

// A crash right after a conversion, before the system would have written its files out of its
// own accord, finds the complete new import file under its name.
TEST(ImportFileReplacement, NewImportFileOutlastsACrashRightAfterTheConversion) {
  TempWorkingDir dir;
  constexpr int kLines = 20000;  // about 1 MB of import lines
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "an unnamed file" : "a file under a temporary name");
    // Without the heuristic that flushes a file renamed over another, as many file systems do.
    Ext4Image fs(unnamed ? "unnamed" : "named", 64 * kMiB, "noauto_da_alloc");
    if (!fs.unavailable().empty()) GTEST_SKIP() << fs.unavailable();
    ASSERT_TRUE(fs.mounted());
    {
      const EnteredDir inside(unnamed ? "unnamed" : "named");
      writeFile("a.sorv", convertibleLines(kLines));
      writeFile("import_cdcat.txt", kEarlierImport);
      ::sync();
      EXPECT_EQ(runOperation(Operation::kCdCat, {"a.sorv"}, temporaryFile(unnamed)).messages,
                std::vector{resultMessage("0")});
    }
    ASSERT_NO_FATAL_FAILURE(fs.crash());
    ASSERT_NO_FATAL_FAILURE(fs.remount());
    const EnteredDir inside(unnamed ? "unnamed" : "named");
    const std::string after = readFile("import_cdcat.txt");
    EXPECT_TRUE(after == convertedCdCatLines(kLines))
        << "after the crash the import file holds " << after.size() << " bytes";
    EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", "import_cdcat.txt", "lost+found"}));
  }
}

// Runs a CdCat conversion of "a.sorv" in `folder` as user nobody (the process being root), with
// a temporary folder of its own, and checks that it shows `expected` and leaves nothing in the
// temporary folder.
void expectConversionByNobody(const std::string& folder, bool unnamed,
                              const std::vector<Message>& expected) {
  runUnprivileged([&] {
    // The body runs in a child of its own: the environment it changes goes with it.
    ASSERT_EQ(::mkdir("tmp", 0700), 0);
    ASSERT_EQ(::setenv("TMPDIR", std::filesystem::absolute("tmp").c_str(), 1), 0);
    {
      const EnteredDir inside(folder);
      EXPECT_EQ(runOperation(Operation::kCdCat, {"a.sorv"}, temporaryFile(unnamed)).messages,
                expected);
    }
    EXPECT_TRUE(std::filesystem::is_empty("tmp")) << "nothing is left in the temporary folder";
  });
}

// Makes the folder "shared" in `where`, root's and closed to others' new files, holding
// "a.sorv" with `catalogueLines` lines and an import file of nobody's that nobody may write;
// returns that file's state.
FileState makeSharedFolder(const std::string& where, int catalogueLines,
                           const std::string& earlierBytes) {
  const EnteredDir inside(where);
  EXPECT_EQ(::mkdir("shared", 0755), 0);
  writeFile("shared/a.sorv", convertibleLines(catalogueLines));
  writeFile("shared/import_cdcat.txt", earlierBytes);
  EXPECT_EQ(::chown("shared/import_cdcat.txt", kOtherUser, kOtherGroup), 0);
  EXPECT_EQ(::chmod("shared/import_cdcat.txt", 0640), 0);
  return stateOf("shared/import_cdcat.txt");
}

constexpr const char* kOnlyRoot =
    "only root may give a folder and the import file in it to "
    "different users";

// In a folder of root's, nobody may make no file, but may write nobody's own import file
// there: the conversion is written to the temporary folder first and then over the earlier file
// in place, which keeps its inode, owner and mode, and is cut to the new length.
TEST(ImportFileReplacement, FolderThatTakesNoNewFileHasItsImportFileOverwrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << kOnlyRoot;
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "put aside in an unnamed file" : "put aside in a named file");
    TempWorkingDir dir;
    // Longer than the new content, so that what is left of it must be cut off.
    const FileState before = makeSharedFolder(".", 3, repeated(kEarlierImport, 100));

    expectConversionByNobody("shared", unnamed, {resultMessage("0")});

    FileState expected = before;
    expected.bytes = convertedCdCatLines(3);
    EXPECT_EQ(stateOf("shared/import_cdcat.txt"), expected);
    const EnteredDir inside("shared");
    EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", "import_cdcat.txt"}));
  }
}

// A failure while the earlier file is being overwritten in place is reported, saying that the
// file may now be incomplete; nothing is left elsewhere.
TEST(ImportFileReplacement, FailureWhileOverwritingInPlaceSaysTheFileMayBeIncomplete) {
  if (::geteuid() != 0) GTEST_SKIP() << kOnlyRoot;
  TempWorkingDir dir;
  Ext4Image fs("fs", 8 * kMiB);
  if (!fs.unavailable().empty()) GTEST_SKIP() << fs.unavailable();
  ASSERT_TRUE(fs.mounted());
  // Far more than the earlier file's one block, on a file system with no block to spare.
  const FileState before = makeSharedFolder("fs", 2000, kEarlierImport);
  ASSERT_NO_FATAL_FAILURE(fillFileSystem("fs/filler"));

  expectConversionByNobody(
      "fs/shared", true,
      {{"error",
        "Cannot write import file \"import_cdcat.txt\": No space left on device (the file may be "
        "incomplete)",
        ""}});

  const FileState after = stateOf("fs/shared/import_cdcat.txt");
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.uid, kOtherUser);
  const EnteredDir inside("fs/shared");
  EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", "import_cdcat.txt"}));
}

}  // namespace
}  // namespace sorvelin::testing
