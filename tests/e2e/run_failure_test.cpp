// Failures of the run rather than of a catalogue file: when the process has no descriptor left,
// every file would fail alike, so the operation ends with one error that says so, an earlier
// import file stays as it was and nothing is left behind.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <set>
#include <string>
#include <vector>

#include "import_formats.h"
#include "operation.h"
#ifdef SORVELIN_RUNS_THE_PROGRAM
#include "program_run.h"
#endif
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

// The descriptors this process has open; with `inheritedOnly`, those a program it starts keeps.
std::set<int> openDescriptors(bool inheritedOnly) {
  std::set<int> open;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) {
    ADD_FAILURE() << "cannot list the open descriptors";
    return open;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::stoi(entry->d_name);
    if (fd != ::dirfd(dir) && (!inheritedOnly || !(::fcntl(fd, F_GETFD) & FD_CLOEXEC)))
      open.insert(fd);
  }
  ::closedir(dir);
  return open;
}

// The limit of open files under which, with `open` held, exactly `spare` more can be opened
// (descriptors are given lowest first).
rlim_t limitLeaving(const std::set<int>& open, int spare) {
  int limit = 0;
  for (int freeBelow = 0; open.count(limit) || freeBelow < spare; ++limit) {
    if (!open.count(limit)) ++freeBelow;
  }
  return static_cast<rlim_t>(limit);
}

// Lowers this process's limit of open files, while it lives, so that exactly `spare` more
// descriptors can be opened.
class OpenFileLimit {
 public:
  explicit OpenFileLimit(int spare) {
    if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) {
      ADD_FAILURE() << "getrlimit";
      return;
    }
    rlimit lowered = saved_;
    lowered.rlim_cur = limitLeaving(openDescriptors(false), spare);
    set_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    if (!set_) ADD_FAILURE() << "setrlimit";
  }
  OpenFileLimit(const OpenFileLimit&) = delete;
  OpenFileLimit& operator=(const OpenFileLimit&) = delete;
  ~OpenFileLimit() {
    if (set_) ::setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  bool set_ = false;
};

const std::vector<std::string> kEntries{"a.sorv", "b.sorv", "import_cdcat.txt",
                                        "import_disclib.txt"};
const std::string kTooManyOpenFiles = R"(Cannot read catalogue file "a.sorv": Too many open files)";

// Two catalogue files, and an import file of each format left by an earlier run.
void writeCatalogues() {
  writeFile("a.sorv", "A|a1|C:\\a\\1|x\r\n");
  writeFile("b.sorv", "B|b1|E:\\b|\r\n");
  writeFile("import_cdcat.txt", "earlier cdcat\r\n");
  writeFile("import_disclib.txt", "earlier disclib\r\n");
}

void expectNothingChanged() {
  EXPECT_EQ(readFile("import_cdcat.txt"), "earlier cdcat\r\n");
  EXPECT_EQ(readFile("import_disclib.txt"), "earlier disclib\r\n");
  EXPECT_EQ(directoryEntries(), kEntries) << "no temporary file is left";
}

TEST(RunFailure, TooManyOpenFilesEndsEveryOperationWithOneError) {
  for (const Operation operation : allOperations()) {
    SCOPED_TRACE(operationName(operation));
    TempWorkingDir dir;
    writeCatalogues();
    Outcome outcome;
    {
      // A conversion has its import file open while it reads the catalogue files.
      const OpenFileLimit limit(operation == Operation::kSearch ? 0 : 1);
      outcome = runOperation(operation, {"a.sorv", "b.sorv"}, "|");
    }
    EXPECT_EQ(outcome.messages, (std::vector<Message>{{"error", kTooManyOpenFiles, ""}}));
    EXPECT_TRUE(outcome.results.empty());
    EXPECT_EQ(outcome.selectedAfter, 0) << "no file is taken after it";
    expectNothingChanged();
  }
}

#ifdef SORVELIN_RUNS_THE_PROGRAM
// The same through the program, under `ulimit -n` (4 when it inherits no more than standard
// input, output and error): those and the import file leave no descriptor for a catalogue
// file. (A search holds no other file, and the program cannot start with none spare.)
TEST(RunFailure, ProgramWithNoDescriptorLeftFailsWithOneErrorAndStatus2) {
  for (const ImportFormatEntry& format : importFormats()) {
    const std::string option = std::string("--").append(format.optionName);
    SCOPED_TRACE(option);
    TempWorkingDir dir;
    writeCatalogues();
    std::set<int> inherited = openDescriptors(true);
    inherited.insert({0, 1, 2});
    const ProgramRun run = runConverter({option}, {.openFileLimit = limitLeaving(inherited, 1)});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "") << "no result";
    EXPECT_EQ(run.err, "sorvelin-converter: " + kTooManyOpenFiles + "\n");
    expectNothingChanged();
  }
}
#endif

}  // namespace
}  // namespace sorvelin::testing
