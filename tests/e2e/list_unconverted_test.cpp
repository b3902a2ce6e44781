// --list-unconverted through the real sorvelin-converter: the lines a conversion leaves or that
// fail the bar check, on standard output before the count line, and nothing else changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace sorvelin::testing {
namespace {

// Lines of every reason, over three files whose walk order is that of their names; the third
// name holds a line end.
const char kNewlineName[] = "n\nl.sorv";
void writeCatalogues() {
  writeFile("b.sorv", "x\r\nD2|Bad| F:\\y|1|d\r\nD2|one bar C:\\z\r\n");
  writeFile("A.sorv", "D1|Label|C:\\dir\\f|10|d\r\nD1|Label|no drive|0|x\r\n");
  writeFile(kNewlineName, "A|B|C:\\x\r\n");
}

constexpr char kNoDrive[] = ": no drive path\n";
constexpr char kNoBar[] = ": no \"|\" in the line\n";
constexpr char kNoSecondField[] = ": no second field\n";
constexpr char kNoPathEnd[] = ": nothing after the path's field\n";
constexpr char kBarCheck[] = ": no \"|\" before the drive letter (bar check)\n";

struct ListCase {
  const char* what;
  std::vector<std::string> arguments;  // without --list-unconverted
  std::string listed;                  // what it adds before the count line
  void (*prepare)() = nullptr;         // a fault put in place before both runs
};

// Runs the case without the option and then with it, each in a folder of its own, as a user
// whom the permissions bind.
void expectListed(const ListCase& c) {
  TempWorkingDir dir;
  runUnprivileged([&] {
    ProgramRun runs[2];
    std::string imports[2];
    for (int listing = 0; listing < 2; ++listing) {
      const std::string folder = listing ? "listing" : "plain";
      ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
      ASSERT_EQ(::chdir(folder.c_str()), 0);
      writeCatalogues();
      if (c.prepare) c.prepare();
      std::vector<std::string> arguments = c.arguments;
      if (listing) arguments.insert(arguments.begin() + 1, "--list-unconverted");
      runs[listing] = runConverter(arguments);
      for (const char* name : {"import_cdcat.txt", "import_disclib.txt", "clean/import_cdcat.txt"})
        if (fileExists(name)) imports[listing] += std::string(name) + ":" + readFile(name);
      ASSERT_EQ(::chdir(".."), 0);
    }
    const ProgramRun& plain = runs[0];
    const ProgramRun& listed = runs[1];
    EXPECT_FALSE(imports[0].empty());
    EXPECT_EQ(imports[1], imports[0]) << "the import file is the same";
    EXPECT_EQ(listed.status, plain.status);
    EXPECT_EQ(listed.err, plain.err);
    EXPECT_EQ(listed.out, c.listed + plain.out);
    EXPECT_NE(plain.out.find("Entry not converted"), std::string::npos) << plain.out;
  });
}

// With the option, standard output is the list and then all that it is without; standard error,
// the import files and the status are the same, also when a file cannot be read.
TEST(ListUnconverted, ListsBeforeTheCountLineAndChangesNothingElse) {
  const std::string quoted = "'n'$'\\n''l.sorv'";
  const ListCase cases[] = {
      {"cdcat",
       {"--cdcat"},
       std::string("A.sorv:2") + kNoDrive + "b.sorv:1" + kNoBar + "b.sorv:3" + kNoSecondField +
           quoted + ":1" + kNoPathEnd},
      {"disclib",
       {"--disclib"},
       std::string("A.sorv:2") + kNoDrive + "b.sorv:1" + kNoBar + "b.sorv:2" + kBarCheck +
           "b.sorv:3" + kBarCheck},
      {"cdcat with a file it cannot read",
       {"--cdcat"},
       std::string("A.sorv:2") + kNoDrive + quoted + ":1" + kNoPathEnd,
       [] { ASSERT_EQ(::chmod("b.sorv", 0), 0); }},
      {"cdcat with nothing to list",
       {"--cdcat", "clean"},
       "",
       [] {
         ASSERT_EQ(::mkdir("clean", 0777), 0);
         writeFile("clean/c.sorv", "A|B|C:\\x|\r\n");
       }},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    expectListed(c);
  }
}

// A list of many blocks comes out whole and in order, however its writes are spread; one that
// cannot be written is an output error, after the import file took its name.
TEST(ListUnconverted, ListsALongListWholeAndSaysWhenItCannot) {
  TempWorkingDir dir;
  std::string catalogue;
  std::string listed;
  constexpr int kLines = 40000;
  for (int n = 1; n <= kLines; ++n) {
    const bool noBar = n % 2 == 0;
    catalogue += noBar ? "x\r\n" : "x|y\r\n";
    listed += "long.sorv:" + std::to_string(n) + (noBar ? kNoBar : kNoDrive);
  }
  writeFile("long.sorv", catalogue);
  const ProgramRun run = runConverter({"--cdcat", "--list-unconverted"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_GT(listed.size(), 1024u * 1024) << "more than a few blocks";
  EXPECT_EQ(run.out, listed + " " + std::to_string(kLines) + " Entry not converted\n");

  const ProgramRun full =
      runConverter({"--cdcat", "--list-unconverted"}, {.output = Output::kFullDisk});
  EXPECT_EQ(full.status, 3) << "the import file is in place, its result unwritten";
  EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
  EXPECT_TRUE(fileExists("import_cdcat.txt"));
}

TEST(ListUnconverted, GoesOnlyWithAConversion) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--list-unconverted"},
        std::vector<std::string>{"--search", "x", "--list-unconverted"}}) {
    TempWorkingDir dir;
    const ProgramRun run = runConverter(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("--list-unconverted goes only with --cdcat or --disclib"),
              std::string::npos)
        << run.err;
  }
}

}  // namespace
}  // namespace sorvelin::testing
