// A signal that ends the program just as the import file's temporary gets its name, end to end
// through the real program under strace: the name is known to the removal by the time the
// signal acts, so the earlier import file is left alone and nothing else stays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "fat_working_dir.h"
#include "import_samples.h"
#include "program_run.h"
#include "strace_launcher.h"
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

using Lines = std::vector<std::string>;

struct NamingCase {
  const char* what;
  bool onFat;        // FAT has no unnamed files: the temporary is made under its name
  const char* call;  // the call right after which the name exists and the signal comes
};

// The signal is sent on entering the call and acts as it returns: after an unnamed file is
// linked under its temporary name, or after a file made under that name is locked, the step
// between its making and its registration that a signal could once fall into.
TEST(TemporaryNameSignals, SignalAsTheTemporaryIsNamedLeavesNothingBehind) {
  if (!straceWorks()) GTEST_SKIP() << "strace is not installed or may not trace here";
  const NamingCase cases[] = {
      {"an unnamed file linked under its name", false, "linkat"},
      {"a file made under its name on FAT", true, "flock"},
  };
  for (const NamingCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    std::optional<FatWorkingDir> fat;
    if (c.onFat) {
      fat.emplace();
      if (!fat->error().empty()) GTEST_SKIP() << fat->error();
    }
    writeFile("a.sorv", convertibleLines(3));
    writeFile("import_cdcat.txt", kEarlierImport);

    const ProgramRun run =
        runConverter({"--cdcat", "."}, {.launcher = straceLauncher(c.call, "signal=TERM:when=1")});

    EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
    EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", "import_cdcat.txt"})) << "a temporary is left";
    EXPECT_TRUE(readFile("import_cdcat.txt") == kEarlierImport);
  }
}

}  // namespace
}  // namespace sorvelin::testing
