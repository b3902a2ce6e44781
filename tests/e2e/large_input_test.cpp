// Inputs at the edge of size: one catalogue line of 256 MiB, handled in memory near its own
// size, and 40,000 catalogue files in one directory, every one of them walked.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "operation.h"
#include "outcome_text.h"
#include "sanitizers.h"
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kLongLine = 256 * kMiB;
const std::string kLongLineStart = "disc|label|C:\\";
const std::string kLongLineEnd = "|tail";
// The two fixed ends take 14 and 5 bytes, so the path is 268435456 - 19 = 268435437 bytes and the
// whole line, without CR LF, is exactly kLongLine.
const std::size_t kPathLength = kLongLine - kLongLineStart.size() - kLongLineEnd.size();

// Writes the catalogue file "long.sorv": one line of kLongLine bytes, a path of 'x' between
// short fields, followed by CR LF. Written in pieces so that this process stays small.
void writeLongCatalogue() {
  std::FILE* file = std::fopen("long.sorv", "wb");
  ASSERT_NE(file, nullptr);
  const std::string piece(kMiB, 'x');
  std::fputs(kLongLineStart.c_str(), file);
  // Goes round 256 times: 255 full pieces, then one of 1048576 - 19 = 1048557 bytes.
  for (std::size_t left = kPathLength; left > 0;) {
    const std::size_t n = std::min(left, piece.size());
    ASSERT_EQ(std::fwrite(piece.data(), 1, n, file), n);
    left -= n;
  }
  std::fputs((kLongLineEnd + "\r\n").c_str(), file);
  // Buffered bytes may reach the disk only here, so a full disk can first show as a failure of
  // fclose.
  ASSERT_EQ(std::fclose(file), 0);
}

TEST(LargeInput, LineOf256MiBIsHandledInMemoryNearItsSize) {
  TempWorkingDir dir;
  // A failed ASSERT only returns from the helper; without this wrapper the test would go on with a
  // truncated catalogue.
  ASSERT_NO_FATAL_FAILURE(writeLongCatalogue());
  for (Operation operation : allOperations()) {
    SCOPED_TRACE(operationName(operation));
    // Each operation gets a process of its own, so that its peak memory is not mixed with that of
    // the operation before. The search text "x|tail" matches only across the end of the path, so a
    // line cut short would not be found.
    const ChildRun run =
        runInChild([&] { return describe(runOperation(operation, {"long.sorv"}, "x|tail")); });
    ASSERT_TRUE(run.exitedNormally);

    const std::string xs(kPathLength, 'x');
    if (operation == Operation::kSearch) {
      const std::string line = kLongLineStart + xs + kLongLineEnd;
      EXPECT_EQ(run.report, describe({{}, {line}, 0}));
    } else {
      EXPECT_EQ(run.report, "information:  0 Entry not converted\n");
      const std::string expected = operation == Operation::kCdCat
                                       ? "disc\\" + xs + "label;0;Jun 15 13:37 2005\r\n"
                                       : "\"disc\"|label|\\" + xs + "|tail\r\n";
      const std::string written = readFile(importFileName(operation));
      EXPECT_EQ(written.size(), expected.size());
      // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings of about 256 MiB on
      // a mismatch; the sizes above give the first hint instead.
      EXPECT_TRUE(written == expected);
    }

    // Subtracting at most the peak itself keeps the unsigned difference from wrapping: a peak
    // below the start gives 0.
    const std::size_t grown = run.peakBytes - std::min(run.peakBytes, run.startBytes);
    std::printf("%s: peak %zu MiB, %zu MiB above the start\n", operationName(operation).c_str(),
                run.peakBytes / kMiB, grown / kMiB);
    if (builtWithAddressSanitizer()) {
      std::printf(
          "  not checked: AddressSanitizer's allocator copies on realloc and keeps "
          "freed memory in quarantine\n");
    } else {
      // The line is held once as read; a conversion writes its import line from there, and
      // the search's result list keeps a copy.
      const std::size_t bound =
          operation == Operation::kSearch ? kLongLine * 9 / 4 : kLongLine * 9 / 8;
      // With a line of 256 MiB the search may grow by 576 MiB, two copies and 64 to spare, and a
      // conversion by 288 MiB, one copy and 32 to spare. A second copy in a conversion would break
      // the bound.
      EXPECT_LE(grown, bound) << "peak " << run.peakBytes / kMiB << " MiB";
    }
  }
  EXPECT_EQ(directoryEntries(), (Lines{"import_cdcat.txt", "import_disclib.txt", "long.sorv"}));
}

// The count includes ".", ".." and the descriptor opendir itself holds, so it serves only for
// comparing two calls. It is 0 if the directory cannot be opened.
std::size_t openDescriptors() {
  std::size_t count = 0;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (::readdir(fds)) ++count;
    ::closedir(fds);
  }
  return count;
}

TEST(LargeInput, FortyThousandCatalogueFilesAreAllWalked) {
  constexpr int kFiles = 40000;
  TempWorkingDir dir;
  std::vector<std::string> names;
  std::string cdcat;
  Lines found;
  for (int i = 0; i < kFiles; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%05d", i);
    names.push_back(std::string("c") + number + ".sorv");
    // File 7 holds "d00007|l|C:\p00007|", which CdCat turns into "d00007\p00007l;0;" and the date.
    // The closing bar ends the path's field; the conversion counts no line as unconverted.
    const std::string line = std::string("d") + number + "|l|C:\\p" + number + "|";
    writeFile(names.back(), line + "\r\n");
    cdcat += std::string("d") + number + "\\p" + number + "l;0;Jun 15 13:37 2005\r\n";
    found.push_back(line);
  }
  // Both operations run in this process, not in a child, so a descriptor they left open would show
  // in the second count.
  const std::size_t descriptorsBefore = openDescriptors();

  const Outcome conversion = runOperation(Operation::kCdCat, names);
  EXPECT_EQ(conversion.messages, std::vector{resultMessage("0")});
  // Selections count from 0, so the last of the 40000 files is 39999.
  EXPECT_EQ(conversion.selectedAfter, kFiles - 1);
  EXPECT_TRUE(readFile("import_cdcat.txt") == cdcat);

  const Outcome search = runOperation(Operation::kSearch, names, "|l|");
  EXPECT_TRUE(search.messages.empty());
  EXPECT_EQ(search.selectedAfter, kFiles - 1);
  EXPECT_TRUE(search.results == found) << search.results.size() << " results";

  EXPECT_EQ(openDescriptors(), descriptorsBefore) << "every catalogue file was closed";
}

}  // namespace
}  // namespace sorvelin::testing
