#include "conversion_workers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace sorvelin {
namespace {

// A file goes to the workers when it gives them runs to share and, unless the count is set,
// when it is large enough for them to pay.
TEST(ConversionWorkers, FilesGoToTheWorkersFromTheirSizeOnAndWithRunsToShare) {
  constexpr std::uint64_t kBlock = 16 * 1024;
  constexpr std::uint64_t kFrom = 1024 * 1024;
  struct Case {
    int workers;  // as the options set them, -1 to choose
    std::uint64_t fileBytes;
    bool parallel;
  };
  const Case cases[] = {
      {-1, kFrom - 1, false},      {-1, kFrom, true},          {-1, 0, false},
      {2, 2 * kBlock, true},       {2, 2 * kBlock - 1, false}, {0, kFrom, true},
      {-1, 2 * kBlock - 1, false}, {3, kFrom - 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.workers) + " workers, " + std::to_string(c.fileBytes) + " bytes");
    ConversionOptions conversion;
    conversion.workers = c.workers;
    conversion.parallelBlockSize = kBlock;
    conversion.parallelFrom = kFrom;
    EXPECT_EQ(convertsInParallel(conversion, c.fileBytes), c.parallel);
  }
  // Not even a file of the threshold without runs to share.
  ConversionOptions conversion;
  conversion.parallelBlockSize = 4 * kFrom;
  conversion.parallelFrom = kFrom;
  EXPECT_FALSE(convertsInParallel(conversion, kFrom));
}

}  // namespace
}  // namespace sorvelin
