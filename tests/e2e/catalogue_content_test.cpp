// Catalogue files holding bytes that text handling tends to trip over, end to end through the
// reader, both formats and the search: every byte reaches the import file and the results
// unchanged, and only CR (alone or before LF) ends a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operation.h"
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Ends each expected CdCat line before its CR LF, whatever the entry holds; the Disclib lines have
// no such part.
const std::string kTail = ";0;Jun 15 13:37 2005";

// Both ends are included. The counter is an int so that the loop can end at 0xff, which an
// unsigned char could never exceed.
std::string highBytes(int from, int to) {
  std::string bytes;
  for (int c = from; c <= to; ++c) bytes += static_cast<char>(c);
  return bytes;
}

// One catalogue with what both conversions and the search must make of it. The counts are text
// because they are passed to resultMessage() as they stand.
struct ContentCase {
  const char* what;
  std::string catalogue;
  std::string cdcat;       // the CdCat import file
  std::string cdcatCount;  // lines CdCat left unconverted
  std::string disclib;     // the Disclib import file
  std::string disclibCount;
  std::string searchText;
  Lines found;
};

// Literals that hold a NUL need the `s` suffix, or the string would end at the first one. In the
// first case the lone NUL between two line ends is a line without bars, hence the count of 1; in
// the third it is the empty line between the last two CRs.
std::vector<ContentCase> contentCases() {
  // The three ranges together hold each byte from 0x80 to 0xff once (64, 32 and 32 bytes), spread
  // over the fields of one line.
  const std::string first = highBytes(0x80, 0xbf);
  const std::string second = highBytes(0xc0, 0xdf);
  const std::string path = std::string("\\").append(highBytes(0xe0, 0xff));
  return {
      {"NUL bytes",
       "d\0|l\0|C:\\p\0q|\0\r\n\0\r\nx|y|Z:\\\0|"s,
       "d\0\\p\0ql\0"s + kTail + "\r\nx\\\0y"s + kTail + "\r\n",
       "1",
       "\"d\0\"|l\0|\\p\0q|\0\r\n\"x\"|y|\\\0|\r\n"s,
       "1",
       "\0q"s,
       {"d\0|l\0|C:\\p\0q|\0"s}},
      {"bytes 0x80 to 0xFF",
       first + "|" + second + "|X:" + path + "|" + first + "\r\n",
       first + path + second + kTail + "\r\n",
       "0",
       "\"" + first + "\"|" + second + "|" + path + "|" + first + "\r\n",
       "0",
       "\xfe\xff|\x80",
       {first + "|" + second + "|X:" + path + "|" + first}},
      {"CR alone ends lines",
       "a|b|C:\\x|\rd|e|F:\\y|\r\r",
       "a\\xb"s + kTail + "\r\nd\\ye" + kTail + "\r\n",
       "1",
       "\"a\"|b|\\x|\r\n\"d\"|e|\\y|\r\n",
       "1",
       "|e|",
       {"d|e|F:\\y|"}},
      {"LF alone is part of the line",
       "a|b\n|C:\\x\ny|\nz\r\n\n",
       "a\\x\nyb\n"s + kTail + "\r\n",
       "1",
       "\"a\"|b\n|\\x\ny|\nz\r\n",
       "1",
       "\n",
       {"a|b\n|C:\\x\ny|\nz", "\n"}},
      {"a file of CRs only, over several read blocks",
       std::string(600000, '\r'),
       "",
       "600000",
       "",
       "600000",
       "",
       {}},
  };
}

TEST(CatalogueContent, EveryByteComesThroughAndOnlyCrEndsALine) {
  for (const ContentCase& c : contentCases()) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    writeFile("a.sorv", c.catalogue);
    const Outcome cdcat = runOperation(Operation::kCdCat, {"a.sorv"});
    EXPECT_EQ(cdcat.messages, std::vector{resultMessage(c.cdcatCount)});
    EXPECT_EQ(readFile("import_cdcat.txt"), c.cdcat);

    const Outcome disclib = runOperation(Operation::kDisclib, {"a.sorv"});
    EXPECT_EQ(disclib.messages, std::vector{resultMessage(c.disclibCount)});
    EXPECT_EQ(readFile("import_disclib.txt"), c.disclib);

    // The results are whole catalogue lines, with the drive letter that the import files drop but
    // without their line ends.
    const Outcome search = runOperation(Operation::kSearch, {"a.sorv"}, c.searchText);
    EXPECT_TRUE(search.messages.empty());
    EXPECT_EQ(search.results, c.found);

    // Both import files are there even when no line was converted, as with the file of CRs only,
    // and the search adds no file.
    EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", "import_cdcat.txt", "import_disclib.txt"}));
  }
}

}  // namespace
}  // namespace sorvelin::testing
