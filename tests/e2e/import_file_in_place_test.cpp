// The import file of a folder that takes no new file from the user, overwritten in place, end
// to end: never through other hard links, never left half written by a signal that ends the
// program, and a temporary folder that cannot be written is named as the place that failed.
// The steps run as the unprivileged user nobody in a folder of root's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "entered_dir.h"
#include "ext4_image.h"
#include "import_samples.h"
#include "operation.h"
#ifdef SORVELIN_RUNS_THE_PROGRAM
#include "program_run.h"
#include "strace_launcher.h"
#endif
#include "temp_dir.h"
#include "unique_fd.h"
#include "unnamed_files.h"
#include "unprivileged.h"
#include "write_all.h"

namespace sorvelin::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr uid_t kNobody = 65534;
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr const char* kOnlyRoot =
    "only root may give a folder and the import file in it to different users";

// Makes the folder "shared" in the working directory, root's and closed to others' new files,
// holding "a.sorv" with `catalogueLines` lines and an import file of nobody's holding
// `earlierBytes`, which nobody alone may write; and the folder "tmp" of nobody's, for a
// temporary folder.
void makeSharedFolder(int catalogueLines, const std::string& earlierBytes) {
  ASSERT_EQ(::mkdir("shared", 0755), 0);
  writeFile("shared/a.sorv", convertibleLines(catalogueLines));
  writeFile("shared/import_cdcat.txt", earlierBytes);
  ASSERT_EQ(::chown("shared/import_cdcat.txt", kNobody, kNobody), 0);
  ASSERT_EQ(::chmod("shared/import_cdcat.txt", 0640), 0);
  ASSERT_EQ(::mkdir("tmp", 0700), 0);
  ASSERT_EQ(::chown("tmp", kNobody, kNobody), 0);
}

const std::string kOtherLinksError =
    "Cannot write import file \"import_cdcat.txt\": the file has other hard links, and writing "
    "it in place would change them too";

// An import file that is one of several names of a file is not overwritten in place, which
// would change the file under its other names too: the conversion fails with the reason and
// the file, under every name, stays as it was.
TEST(ImportFileInPlace, FileWithOtherHardLinksIsNotWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << kOnlyRoot;
  const std::pair<const char*, const char*> cases[] = {
      // As a victim's ~/.bashrc linked into the folder where fs.protected_hardlinks is off.
      {"a file of the user's elsewhere", "elsewhere"},
      // As `cp -al` leaves a copy of a folder.
      {"a second name in the same folder", "shared/copy.txt"},
  };
  for (const bool unnamed : {true, false}) {
    for (const auto& [what, other] : cases) {
      SCOPED_TRACE(std::string(what) + ", " + pathName(unnamed));
      TempWorkingDir dir;
      ASSERT_NO_FATAL_FAILURE(makeSharedFolder(3, kEarlierImport));
      ASSERT_EQ(::link("shared/import_cdcat.txt", other), 0);

      runUnprivileged([&] {
        ASSERT_EQ(::setenv("TMPDIR", std::filesystem::absolute("tmp").c_str(), 1), 0);
        const EnteredDir inside("shared");
        EXPECT_EQ(runOperation(Operation::kCdCat, {"a.sorv"}, temporaryFile(unnamed)).messages,
                  (std::vector<Message>{{"error", kOtherLinksError, ""}}));
      });

      EXPECT_TRUE(readFile(other) == kEarlierImport) << "the other name's file was written";
      EXPECT_TRUE(readFile("shared/import_cdcat.txt") == kEarlierImport);
      EXPECT_TRUE(std::filesystem::is_empty("tmp")) << "nothing is left in the temporary folder";
    }
  }
}

#ifdef SORVELIN_RUNS_THE_PROGRAM

// Runs the program as nobody on "shared", with `options` and the temporary folder `tmpdir`, and
// hands what it did to `check`, which runs as nobody too.
void runByNobody(const std::string& tmpdir, RunOptions options,
                 const std::function<void(const ProgramRun&)>& check) {
  options.environment.push_back("TMPDIR=" + tmpdir);
  runUnprivileged([&] { check(runConverter({"--cdcat", "shared"}, options)); });
}

// A signal that would end the program while it overwrites the earlier file in place waits
// until the copy is done, then ends it: the file is the whole new import file, cut to its
// length, never new lines spliced into the old ones. The signal lands between the copy and the
// cut that shortens the longer earlier file.
TEST(ImportFileInPlace, SignalDuringTheCopyEndsTheProgramOnceTheFileIsWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << kOnlyRoot;
  if (!straceWorks()) GTEST_SKIP() << "strace is not installed or may not trace here";
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(::strsignal(signal));
    TempWorkingDir dir;
    ASSERT_NO_FATAL_FAILURE(makeSharedFolder(2000, repeated(kEarlierImport, 20000)));
    // The cut, at its first try, fails as interrupted and the signal comes.
    const std::string injection = "error=EINTR:signal=" + std::to_string(signal) + ":when=1";

    runByNobody(std::filesystem::absolute("tmp").string(),
                {.launcher = straceLauncher("ftruncate", injection)},
                [&](const ProgramRun& run) { EXPECT_EQ(run.status, 128 + signal) << run.err; });

    const std::string after = readFile("shared/import_cdcat.txt");
    EXPECT_TRUE(after == convertedCdCatLines(2000))
        << "the import file holds " << after.size() << " bytes, the new lines "
        << convertedCdCatLines(2000).size();
    EXPECT_TRUE(std::filesystem::is_empty("tmp")) << "nothing is left in the temporary folder";
  }
}

// A temporary folder ($TMPDIR) that is missing or full is what fails, not the import file:
// the message names the folder and the reason, and the earlier import file stays.
TEST(ImportFileInPlace, TemporaryFolderThatCannotBeWrittenIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << kOnlyRoot;
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "a full folder" : "a missing folder");
    TempWorkingDir dir;
    ASSERT_NO_FATAL_FAILURE(makeSharedFolder(2000, kEarlierImport));
    std::optional<Ext4Image> fs;
    std::string folder = std::filesystem::absolute("missing").string();
    if (full) {
      fs.emplace("fs", 8 * kMiB);
      if (!fs->unavailable().empty()) GTEST_SKIP() << fs->unavailable();
      ASSERT_TRUE(fs->mounted());
      ASSERT_EQ(::chown("fs", kNobody, kNobody), 0);
      ASSERT_NO_FATAL_FAILURE(fillFileSystem("fs/filler"));
      folder = std::filesystem::absolute("fs").string();
    }

    const std::string reason = full ? "No space left on device" : "No such file or directory";

    runByNobody(folder, {}, [&](const ProgramRun& run) {
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err, "sorvelin-converter: Cannot write to the temporary folder \"" + folder +
                             "\": " + reason + "\n");
    });
    EXPECT_TRUE(readFile("shared/import_cdcat.txt") == kEarlierImport);
  }
}

#endif

}  // namespace
}  // namespace sorvelin::testing
