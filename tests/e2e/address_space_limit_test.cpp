// A conversion under an address-space limit (ulimit -v), end to end: the real
// sorvelin-converter converts a file large enough for its worker threads under any limit that
// the work fits in, rather than failing for want of memory that its threads only reserved.
#include <gtest/gtest.h>

#include <string>

#include "import_samples.h"
#include "program_run.h"
#include "sanitizers.h"
#include "temp_dir.h"
#include "usable_processors.h"

namespace sorvelin::testing {
namespace {

constexpr rlim_t kMB = 1000 * 1000;

TEST(AddressSpaceLimit, ConversionOnWorkerThreadsPassesUnderAnyLimitThatFitsIt) {
  if (builtWithAddressSanitizer())
    GTEST_SKIP() << "AddressSanitizer's allocator has no malloc arenas, and reserves terabytes";
  if (usableProcessors() < 2) GTEST_SKIP() << "one processor: the conversion starts no workers";
  // 16 MiB, four times what starts the workers; the work takes some 60 MB of address space
  // on one thread.
  constexpr int kLines = 400'000;
  TempWorkingDir dir;
  writeFile("big.sorv", convertibleLines(kLines));
  const std::string converted = convertedCdCatLines(kLines);
  // Each worker's own malloc arena would reserve 64 MiB of it: from about 300 MB up such
  // reservations took the room of the runs, below it the runs of four workers did.
  for (const rlim_t limit : {100 * kMB, 150 * kMB, 200 * kMB, 300 * kMB, 400 * kMB}) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
      SCOPED_TRACE("ulimit -v of " + std::to_string(limit / kMB) + " MB, run " +
                   std::to_string(attempt));
      const ProgramRun run = runConverter({"--cdcat"}, {.addressSpaceLimit = limit});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, " 0 Entry not converted\n");
      EXPECT_TRUE(readFile("import_cdcat.txt") == converted);
    }
  }
}

}  // namespace
}  // namespace sorvelin::testing
