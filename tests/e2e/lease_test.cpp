// Files on which another program holds a lease, end to end: an operation that opens one waits,
// as ordinary programs do, until the kernel has had the holder let go, and then ends as it
// would without the lease.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_samples.h"
#include "lease_holder.h"
#include "operation.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace sorvelin::testing {
namespace {

using Lines = std::vector<std::string>;

struct LeaseCase {
  const char* what;
  Operation operation;
  const char* leasedFile;
  int leaseType;
};

const LeaseCase kLeaseCases[] = {
    // Opening the earlier import file to take over its mode breaks the lease.
    {"a read lease on the import file", Operation::kCdCat, "import_cdcat.txt", F_RDLCK},
    {"a read lease on the import file", Operation::kDisclib, "import_disclib.txt", F_RDLCK},
    {"a write lease on a catalogue file", Operation::kCdCat, "a.sorv", F_WRLCK},
    {"a write lease on a catalogue file", Operation::kSearch, "a.sorv", F_WRLCK},
};

// Runs every case in the working directory, as the user the process is now.
void expectEachOperationWaitsForTheLease() {
  for (const LeaseCase& c : kLeaseCases) {
    SCOPED_TRACE(std::string(c.what) + ", " + operationName(c.operation));
    writeFile("a.sorv", convertibleLines(3));
    writeFile("import_cdcat.txt", kEarlierImport);
    writeFile("import_disclib.txt", kEarlierImport);
    LeaseHolder holder(c.leasedFile, c.leaseType);
    ASSERT_EQ(holder.error(), "");

    const Outcome outcome = runOperation(c.operation, {"a.sorv"}, "C:\\some");
    EXPECT_TRUE(holder.letGo()) << "the holder was told to let go";
    if (c.operation == Operation::kSearch) {
      EXPECT_TRUE(outcome.messages.empty());
      EXPECT_EQ(outcome.results, Lines(3, "disc|label|C:\\some\\path\\file.ext|123|date"));
    } else {
      EXPECT_EQ(outcome.messages, std::vector{resultMessage("0")});
      EXPECT_TRUE(
          readFile(importFileName(c.operation)) ==
          (c.operation == Operation::kCdCat ? convertedCdCatLines(3) : convertedDisclibLines(3)));
    }
    EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", "import_cdcat.txt", "import_disclib.txt"}));
  }
}

TEST(Leases, OperationWaitsUntilTheHolderLetsGo) {
  TempWorkingDir dir;
  if (const std::string reason = leasesUnavailable(); !reason.empty()) GTEST_SKIP() << reason;
  expectEachOperationWaitsForTheLease();
}

// A user's own files, leased by another of the user's programs, as most leases are met.
TEST(Leases, OperationOfAnUnprivilegedUserWaitsUntilTheHolderLetsGo) {
  TempWorkingDir dir;
  if (const std::string reason = leasesUnavailable(); !reason.empty()) GTEST_SKIP() << reason;
  runUnprivileged(expectEachOperationWaitsForTheLease);
}

}  // namespace
}  // namespace sorvelin::testing
