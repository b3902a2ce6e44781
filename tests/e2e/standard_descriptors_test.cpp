// The real program started with standard input, output or error closed, as `2>&-` leaves them:
// none of its files takes their place, and a closed output stays a failure to write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "capabilities.h"
#include "program_run.h"
#include "repeated.h"
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

// Enough lines that fail the Disclib bar check that their messages are written while the
// conversion still runs, each of them converted all the same.
constexpr int kBarCheckLines = 3000;
const std::string kCatalogue = repeated("D3|Bad| F:\\y|1|d\r\n", kBarCheckLines);
const std::string kDisclib = repeated("\"D3\"|\\y|1|d\r\n", kBarCheckLines);
const std::string kCdCat = repeated("D3\\yBad;0;Jun 15 13:37 2005\r\n", kBarCheckLines);
const std::string kResult = " 0 Entry not converted\n";
const std::string kOutputFailure =
    "sorvelin-converter: Cannot write standard output: Bad file descriptor\n";

// A run and all it leaves; a field left out expects nothing there (no output, no import file).
struct Case {
  const char* what;
  std::vector<int> closed;
  std::vector<std::string> arguments;
  int status = 0;
  std::string out = "";              // of an open standard output
  std::string err = "";              // of an open standard error
  const char* importFile = nullptr;  // the only one left, or nullptr
  const std::string* importBytes = nullptr;
};

TEST(StandardDescriptors, ClosedOnesAreNeverTakenByTheProgramsFiles) {
  std::string messages;
  for (int line = 1; line <= kBarCheckLines; ++line)
    messages += "sorvelin-converter: a.sorv:" + std::to_string(line) + ": Komischer Fehler\n";
  messages += "sorvelin-converter: " + std::to_string(kBarCheckLines) +
              " lines failed the bar check; each was written with an empty middle part\n";
  const Case cases[] = {
      {.what = "error closed, messages while the import file is written",
       .closed = {STDERR_FILENO},
       .arguments = {"--disclib"},
       .out = kResult,
       .importFile = "import_disclib.txt",
       .importBytes = &kDisclib},
      {.what = "output closed, a search",
       .closed = {STDOUT_FILENO},
       .arguments = {"--search", "D3"},
       .status = 2,
       .err = kOutputFailure},
      {.what = "output closed, a conversion and its result line",
       .closed = {STDOUT_FILENO},
       .arguments = {"--cdcat"},
       .status = 3,
       .err = kOutputFailure,
       .importFile = "import_cdcat.txt",
       .importBytes = &kCdCat},
      {.what = "input closed",
       .closed = {STDIN_FILENO},
       .arguments = {"--disclib"},
       .out = kResult,
       .err = messages,
       .importFile = "import_disclib.txt",
       .importBytes = &kDisclib},
      {.what = "all three closed",
       .closed = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO},
       .arguments = {"--disclib"},
       .status = 3,
       .importFile = "import_disclib.txt",
       .importBytes = &kDisclib},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    writeFile("a.sorv", kCatalogue);
    const ProgramRun run = runConverter(c.arguments, {.closedDescriptors = c.closed});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    std::vector<std::string> entries = {"a.sorv"};
    if (c.importFile) {
      entries.push_back(c.importFile);
      EXPECT_EQ(readFile(c.importFile), *c.importBytes);
    }
    EXPECT_EQ(directoryEntries(), entries);
  }
}

// With no device to stand in for a closed descriptor (here a plain file in the place of
// /dev/full, in a mount namespace of the run's own), the program does nothing and fails.
TEST(StandardDescriptors, NoDeviceForAClosedOneEndsTheRunBeforeAnythingIsDone) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may mount a file over /dev/full";
  if (!hasEffectiveCapability(CAP_SYS_ADMIN))
    GTEST_SKIP() << "mounting a file over /dev/full needs CAP_SYS_ADMIN, which this process lacks";
  TempWorkingDir dir;
  writeFile("a.sorv", kCatalogue);
  writeFile("stand-in", "");
  const std::string standIn = dir.path() + "/stand-in";
  // The mount must not reach the machine's own /dev: the namespace's mounts are made private
  // first, from / where it is a mount point, else from /dev (in a chroot whose / is none).
  constexpr int kNotPrivate = 77;
  const ProgramRun run = runConverter(
      {"--cdcat"},
      {.launcher = {"unshare", "--mount", "--propagation", "unchanged", "/bin/sh", "-c",
                    R"({ mount --make-rprivate / || mount --make-rprivate /dev; } 2>/dev/null ||
                       exit 77
                       mount --bind "$0" /dev/full && exec "$@" <&-)",
                    standIn}});
  if (run.status == kNotPrivate)
    GTEST_SKIP() << "neither / nor /dev is a mount point that this namespace can make private";
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "sorvelin-converter: Cannot open /dev/full for the closed standard input: No such "
            "device\n");
  EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"a.sorv", "stand-in"}));
  EXPECT_EQ(readFile("stand-in"), "");
}

}  // namespace
}  // namespace sorvelin::testing
