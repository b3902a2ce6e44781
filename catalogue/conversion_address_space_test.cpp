// The address space a conversion on worker threads takes, which an address-space limit
// (ulimit -v) bounds: the threads' own memory, not a reservation for each of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "cdcat_format.h"
#include "conversion.h"
#include "fakes.h"
#include "name_catalogue_list.h"
#include "sanitizers.h"
#include "temp_dir.h"
#include "usable_processors.h"

namespace sorvelin {
namespace {

using testing::CallLog;
using testing::RecordingMessageBox;
using testing::TempWorkingDir;
using testing::writeFile;

// The most address space this process has held so far (VmPeak), in KiB; 0 if unknown.
std::uint64_t peakAddressSpaceKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmPeak:")) return std::stoull(line.substr(7));
  return 0;
}

TEST(ConversionAddressSpace, WorkersShareTheMallocArenas) {
  if (testing::builtWithAddressSanitizer())
    GTEST_SKIP() << "AddressSanitizer's allocator has no malloc arenas, and reserves terabytes";
  TempWorkingDir dir;
  {
    std::string lines;
    while (lines.size() < 32u << 20) lines += "disc|label|C:\\some\\path\\file.ext|123|date\r\n";
    writeFile("big.sorv", lines);
  }
  NameCatalogueList list({"big.sorv"});
  CallLog log;
  RecordingMessageBox messages(log);
  ConversionOptions conversion;
  conversion.workers = 4;
  conversion.parallelBlockSize = 1u << 20;
  const std::uint64_t before = peakAddressSpaceKiB();
  ASSERT_GT(before, 0u) << "no VmPeak in /proc/self/status";
  EXPECT_EQ(runConversion(list, messages, CdCatFormat(), {}, nullptr, conversion), WalkEnd::kDone);
  // Five threads' stacks and six runs of a few MiB; an arena of each thread's own would
  // reserve 64 MiB more for each.
  EXPECT_LT(peakAddressSpaceKiB() - before, (5 * threadStackBytes() + (64u << 20)) / 1024);
  EXPECT_EQ(messages.shown.size(), 1u);
}

}  // namespace
}  // namespace sorvelin
