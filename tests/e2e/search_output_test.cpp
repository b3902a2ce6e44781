// A search whose standard output is one of the catalogue files, as after `> new.sorv` or
// `>> a.sorv` in the catalogue folder: that file is not read, so that the search never reads
// what it writes, and the others are searched as ever.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

struct OutputCase {
  const char* name;
  const char* outputName;  // the file standard output goes to
  bool append;             // with `>>`, not `>`
  std::string results;     // what the output file holds afterwards
};

TEST(SearchOutput, CatalogueFileThatIsTheOutputIsReportedAndNotRead) {
  const std::string a = "Holiday in Rome|a|C:\\a|\r\nWork|a|C:\\w|\r\n";
  const std::string b = "Holiday in Oslo|b|D:\\b|\r\n";
  const OutputCase cases[] = {
      {"> zz.sorv", "zz.sorv", false, "Holiday in Rome|a|C:\\a|\r\nHoliday in Oslo|b|D:\\b|\r\n"},
      {">> a.sorv", "a.sorv", true, a + "Holiday in Oslo|b|D:\\b|\r\n"},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkingDir dir;
    writeFile("a.sorv", a);
    writeFile("b.sorv", b);
    const ProgramRun run =
        runConverter({"--search", "Holiday"}, {.outputFile = OutputFile{c.outputName, c.append}});
    EXPECT_EQ(run.status, 1) << "a catalogue file was not read";
    EXPECT_EQ(run.err, "sorvelin-converter: Cannot read catalogue file \"" +
                           std::string(c.outputName) + "\": input file is also the output\n");
    EXPECT_EQ(readFile(c.outputName), c.results);
    EXPECT_EQ(readFile("b.sorv"), b);
  }
}

}  // namespace
}  // namespace sorvelin::testing
