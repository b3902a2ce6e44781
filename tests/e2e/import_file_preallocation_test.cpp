// The room an import file sets aside for what it expects to hold, end to end on a small ext4
// file system: however the preallocation went, the committed file holds no block past its
// end, and a preallocation that ran out of room gives back what it took at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <string>
#include <vector>

#include "entered_dir.h"
#include "ext4_image.h"
#include "import_file.h"
#include "import_samples.h"
#include "operation.h"
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
// The file system's own bookkeeping may take or give back a little as files come and go.
constexpr std::uint64_t kSlack = 256 * 1024;

// A catalogue line that no format converts: it has no field separators.
constexpr std::string_view kUnconvertibleLine = "nothing to convert on this line at all\r\n";

std::uint64_t freeBytes(const std::string& path) {
  struct statvfs fs {};
  EXPECT_EQ(::statvfs(path.c_str(), &fs), 0);
  return static_cast<std::uint64_t>(fs.f_bfree) * fs.f_frsize;
}

// The bytes of disk that `name` occupies, and the most a file of its size needs: its data
// rounded up to whole blocks and one block of the file system's own for where they lie.
struct Occupied {
  std::uint64_t bytes = 0;
  std::uint64_t needed = 0;
};
Occupied occupiedBy(const std::string& name) {
  struct stat st {};
  EXPECT_EQ(::stat(name.c_str(), &st), 0);
  const std::uint64_t block = static_cast<std::uint64_t>(st.st_blksize);
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  return {static_cast<std::uint64_t>(st.st_blocks) * 512,
          (size + block - 1) / block * block + block};
}

struct PreallocationCase {
  const char* what;
  std::uint64_t unconvertibleBytes;  // of the catalogue, beside its convertible lines
  int convertibleLines;
};

// A catalogue larger than what it converts into sets aside more room than the import file
// takes: whether the room was there or the preallocation failed for want of it, the import file
// afterwards takes the disk its bytes need and the rest of the disk is free again.
TEST(ImportFilePreallocation, CommittedImportFileHoldsNoRoomPastItsEnd) {
  TempWorkingDir dir;
  Ext4Image fs("fs", 32 * kMiB);
  if (!fs.unavailable().empty()) GTEST_SKIP() << fs.unavailable();
  ASSERT_TRUE(fs.mounted());
  const std::uint64_t room = freeBytes("fs");
  const PreallocationCase cases[] = {
      {"a preallocation that fits, mostly left unused", room / 4, 3},
      {"a preallocation of more than the disk has, one line converted", room + 16 * kMiB, 1},
      {"a preallocation of more than the disk has, the result taking a third of it", room,
       static_cast<int>(room / 3 / convertedCdCatLines(1).size())},
  };
  for (const PreallocationCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Outside the small file system, so that it may be larger than that.
    writeFile("catalogue.sorv",
              convertibleLines(c.convertibleLines) +
                  repeated(kUnconvertibleLine, c.unconvertibleBytes / kUnconvertibleLine.size()));
    const EnteredDir inside("fs");
    const std::uint64_t before = freeBytes(".");
    const Outcome outcome = runOperation(Operation::kCdCat, {"../catalogue.sorv"});

    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].kind, "information") << outcome.messages[0].text;
    EXPECT_TRUE(readFile("import_cdcat.txt") == convertedCdCatLines(c.convertibleLines));
    const Occupied occupied = occupiedBy("import_cdcat.txt");
    EXPECT_LE(occupied.bytes, occupied.needed) << "blocks past the import file's end";
    EXPECT_GE(freeBytes(".") + occupied.needed + kSlack, before)
        << "the disk has less room than the import file takes";
    ASSERT_EQ(::unlink("import_cdcat.txt"), 0);
  }
}

// A preallocation that runs out of room does not keep the disk full while the conversion goes
// on: what it took is given back before any more is written.
TEST(ImportFilePreallocation, PreallocationThatRanOutOfRoomGivesItBackAtOnce) {
  TempWorkingDir dir;
  Ext4Image fs("fs", 32 * kMiB);
  if (!fs.unavailable().empty()) GTEST_SKIP() << fs.unavailable();
  ASSERT_TRUE(fs.mounted());
  const EnteredDir inside("fs");
  const std::uint64_t before = freeBytes(".");
  ImportFile file;
  int errnum = 0;
  ASSERT_TRUE(file.create("import.txt", errnum)) << errnum;
  file.expect(before + 16 * kMiB);

  EXPECT_GE(freeBytes(".") + kSlack, before) << "the failed preallocation kept the room it took";
  ASSERT_TRUE(file.commit(errnum)) << errnum;
}

}  // namespace
}  // namespace sorvelin::testing
