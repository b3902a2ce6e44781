#include "import_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "converted_run.h"
#include "temp_dir.h"

namespace sorvelin {
namespace {

using testing::readFile;
using testing::TempWorkingDir;

ConvertedRun runOf(const std::string& bytes) {
  ConvertedRun run;
  run.append(std::string_view(bytes));
  return run;
}

// However much more or less was expected than written, the file holds exactly what was
// written, and the room set aside for what never came is given back.
TEST(ImportFile, HoldsExactlyWhatWasWrittenWhateverWasExpected) {
  struct Case {
    const char* what;
    std::uint64_t expected;
    std::size_t pieces;
  };
  const Case cases[] = {{"far more expected", 64 << 20, 3},
                        {"less expected", 1000, 40},
                        {"nothing written", 1 << 20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    ImportFile file;
    int errnum = 0;
    ASSERT_TRUE(file.create("import.txt", errnum)) << errnum;
    file.expect(c.expected);
    std::string all;
    for (std::size_t i = 0; i < c.pieces; ++i) {
      // Pieces above and below the block written at once.
      const std::string piece(i % 2 ? 70 * 1024 : 300 * 1024 + 7, static_cast<char>('a' + i));
      ASSERT_TRUE(file.append(runOf(piece)));
      all += piece;
    }
    ASSERT_TRUE(file.commit(errnum)) << errnum;
    EXPECT_TRUE(readFile("import.txt") == all);
    struct stat st {};
    ASSERT_EQ(::stat("import.txt", &st), 0);
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), all.size());
    EXPECT_LE(static_cast<std::uint64_t>(st.st_blocks) * 512, all.size() + (1 << 20));
  }
}

// Many small files, each expected before it is appended, set aside room for what they hold and
// one step more, not a step each.
TEST(ImportFile, SmallExpectationsSetAsideLittleMoreThanTheyHold) {
  TempWorkingDir dir;
  ImportFile file;
  int errnum = 0;
  ASSERT_TRUE(file.create("import.txt", errnum)) << errnum;
  const std::string line = "disc\\path\\file.extlabel;0;Jun 15 13:37 2005\r\n";
  for (int i = 0; i < 100; ++i) {
    file.expect(line.size());
    ASSERT_TRUE(file.append(runOf(line)));
  }
  EXPECT_LE(file.preallocatedTo(), 100 * line.size() + ImportFile::kPreallocationStep);
  ASSERT_TRUE(file.commit(errnum)) << errnum;
}

}  // namespace
}  // namespace sorvelin
