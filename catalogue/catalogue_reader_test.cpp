#include "catalogue_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_chunk.h"
#include "temp_dir.h"

namespace sorvelin {
namespace {

using testing::TempWorkingDir;
using testing::writeFile;

std::vector<std::string> readLines(const std::string& name, std::size_t blockSize) {
  int errnum = 0;
  UniqueFd fd = CatalogueReader::open(name, errnum);
  EXPECT_TRUE(fd) << "errno " << errnum;
  CatalogueReader reader(std::move(fd), blockSize);
  std::vector<std::string> lines;
  std::string_view chunk;
  while (reader.nextChunk(chunk)) {
    forEachLine(chunk, [&](std::string_view line) {
      lines.emplace_back(line);
      return true;
    });
  }
  EXPECT_EQ(reader.readError(), 0);
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(CatalogueReader, CutsLinesAtCrLfAndLoneCrWhateverTheBlockSize) {
  using namespace std::string_literals;
  const LineCase cases[] = {
      {"empty file", "", {}},
      {"no final line end", "a\r\nb", {"a", "b"}},
      {"final CR LF adds no empty line", "a\r\nb\r\n", {"a", "b"}},
      {"two line ends give an empty line", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"LF alone is ordinary", "a\nb", {"a\nb"}},
      {"CR alone ends a line", "a\rb", {"a", "b"}},
      {"CRs only", "\r\r\r", {"", "", ""}},
      {"CR then CR LF", "a\r\r\n", {"a", ""}},
      {"CR LF alone", "\r\n", {""}},
      {"LF alone", "\n", {"\n"}},
      {"LF before CR LF stays", "a\n\r\nb", {"a\n", "b"}},
      {"LF CR", "a\n\rb", {"a\n", "b"}},
      {"NUL and high bytes", "x\0y\xff\x80|\r\n\0"s, {"x\0y\xff\x80|"s, "\0"s}},
  };
  const std::size_t blockSizes[] = {1, 2, 3, 5, 64, CatalogueReader::kBlockSize};
  TempWorkingDir dir;
  for (const LineCase& c : cases) {
    writeFile("c.sorv", c.bytes);
    for (std::size_t blockSize : blockSizes) {
      SCOPED_TRACE(std::string(c.name) + ", block size " + std::to_string(blockSize));
      EXPECT_EQ(readLines("c.sorv", blockSize), c.lines);
    }
  }
}

TEST(CatalogueReader, CrLfSplitOverTwoBlocksIsOneLineEnd) {
  TempWorkingDir dir;
  writeFile("c.sorv", "abc\r\ndef\r\r\nx");
  // Block size 4 puts each CR at the very end of a block and its LF at the start of the next.
  EXPECT_EQ(readLines("c.sorv", 4), (std::vector<std::string>{"abc", "def", "", "x"}));
}

TEST(CatalogueReader, LineLongerThanManyBlocksComesThroughWhole) {
  TempWorkingDir dir;
  std::string longLine(3 * 1024 * 1024 + 7, 'x');
  for (std::size_t i = 0; i < longLine.size(); i += 4093) longLine[i] = '\n';
  writeFile("c.sorv", "short\r\n" + longLine + "\r\nafter\rlast");
  EXPECT_EQ(readLines("c.sorv", 4096),
            (std::vector<std::string>{"short", longLine, "after", "last"}));
}

TEST(CatalogueReader, OpenRefusesDirectoriesAndMissingFiles) {
  TempWorkingDir dir;
  ASSERT_EQ(::mkdir("d.sorv", 0755), 0);
  int errnum = 0;
  EXPECT_FALSE(CatalogueReader::open("d.sorv", errnum));
  EXPECT_EQ(errnum, EISDIR);
  EXPECT_FALSE(CatalogueReader::open("missing.sorv", errnum));
  EXPECT_EQ(errnum, ENOENT);
}

TEST(CatalogueReader, ReadErrorIsReportedAndEndsTheFile) {
  TempWorkingDir dir;
  writeFile("c.sorv", "a\r\nb");
  // A descriptor open for writing only cannot be read.
  CatalogueReader reader(UniqueFd(::open("c.sorv", O_WRONLY)));
  std::string_view chunk;
  EXPECT_FALSE(reader.nextChunk(chunk));
  EXPECT_EQ(reader.readError(), EBADF);
  EXPECT_FALSE(reader.nextChunk(chunk));
}

}  // namespace
}  // namespace sorvelin
