// A folder whose files cannot be listed, end to end: the real sorvelin-converter fails the
// operation, as `ls` and `grep -r` do, rather than taking the folder for one without
// catalogues.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "folder_of.h"
#include "import_samples.h"
#include "program_run.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace sorvelin::testing {
namespace {

// Fills the folder `name` with a catalogue and earlier import files of both kinds.
void fillFolder(const std::string& name) {
  writeFile(name + "/a.sorv", "D1|Label|C:\\dir\\file.txt|10|2005-06-15\r\n");
  writeFile(name + "/import_cdcat.txt", kEarlierImport);
  writeFile(name + "/import_disclib.txt", kEarlierImport);
}

std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.emplace_back(baseNameOf(entry.path().native()));
  std::sort(names.begin(), names.end());
  return names;
}

// The folder may be entered but not listed (mode 0300).
TEST(UnlistedFolder, FailsWithStatusTwoAndLeavesTheImportFilesAsTheyWere) {
  struct Case {
    const char* what;
    std::string folder;  // made unlisted; "." for the one the program starts in
    std::vector<std::string> arguments;
    std::string named;  // the folder as the message names it
  };
  const std::string evil = "x\ny";
  const Case cases[] = {
      {"cdcat", "d", {"--cdcat", "d"}, "\"d\""},
      {"disclib", "d", {"--disclib", "d"}, "\"d\""},
      {"search, which prints nothing", "d", {"--search", "", "d"}, "\"d\""},
      {"a catalogue file of the folder given", "d", {"--cdcat", "d/a.sorv"}, "\"d\""},
      {"the folder the program starts in", ".", {"--disclib"}, "\".\""},
      {"a name quoted as other names are", evil, {"--cdcat", evil}, "'x'$'\\n''y'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    runUnprivileged([&] {
      const bool here = c.folder == ".";
      ASSERT_EQ(::mkdir(here ? "w" : c.folder.c_str(), 0700), 0);
      if (here) {
        ASSERT_EQ(::chdir("w"), 0);
      }
      fillFolder(c.folder);
      ASSERT_EQ(::chmod(c.folder.c_str(), 0300), 0);
      const ProgramRun run = runConverter(c.arguments);
      ASSERT_EQ(::chmod(c.folder.c_str(), 0700), 0);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err,
                "sorvelin-converter: Cannot read folder " + c.named + ": Permission denied\n");
      for (const char* name : {"import_cdcat.txt", "import_disclib.txt"})
        EXPECT_TRUE(readFile(c.folder + "/" + name) == kEarlierImport) << name;
      EXPECT_EQ(entriesOf(c.folder),
                (std::vector<std::string>{"a.sorv", "import_cdcat.txt", "import_disclib.txt"}))
          << "nothing is left beside them";
      if (here) {
        ASSERT_EQ(::chdir(".."), 0);
      }
    });
  }
}

}  // namespace
}  // namespace sorvelin::testing
