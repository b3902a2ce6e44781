/*
 * Checks the arithmetic on memory bounds with tables of made-up bounds and control group files. No
 * test calls processMemoryBounds(), so the expected numbers come from the tables and not from the
 * machine running them. Each loop names its case with SCOPED_TRACE, so a failure tells which row
 * it belongs to.
 */
#include "memory_limits.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "usable_processors.h"

namespace sorvelin {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

// In the row with all three bounds, 1 GiB less 224 MiB leaves 800 MiB, which is below both others,
// and a quarter of it is 200 MiB. The last two rows meet the floor: a limit already exceeded
// leaves 0, and a quarter of 2 MiB is 512 KiB, yet both give 1 MiB.
TEST(MemoryLimits, LongestLineIsAQuarterOfTheLeastBound) {
  struct Case {
    const char* what;
    // Filled by position: physical, cgroup, addressSpace, addressSpaceUsed. Reordering the fields
    // of MemoryBounds would change what the rows mean.
    MemoryBounds bounds;
    std::uint64_t maxLine;
  };
  const Case cases[] = {
      {"the machine's memory alone", {16 * kGiB, std::nullopt, std::nullopt, 0}, 4 * kGiB},
      {"a control group's limit below it", {16 * kGiB, 1 * kGiB, std::nullopt, 0}, 256 * kMiB},
      {"a control group's limit above it", {2 * kGiB, 64 * kGiB, std::nullopt, 0}, 512 * kMiB},
      {"what an address-space limit leaves",
       {16 * kGiB, std::nullopt, 400 * kMiB, 100 * kMiB},
       75 * kMiB},
      {"the least of all three", {8 * kGiB, 2 * kGiB, 1 * kGiB, 224 * kMiB}, 200 * kMiB},
      {"an address-space limit that leaves nothing",
       {16 * kGiB, std::nullopt, 100 * kMiB, 300 * kMiB},
       1 * kMiB},
      {"a tiny control group", {16 * kGiB, 2 * kMiB, std::nullopt, 0}, 1 * kMiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(maxLineBytesWithin(c.bounds), c.maxLine);
  }
}

TEST(MemoryLimits, ControlGroupLimitIsTheLeastOfTheGroupAndThoseAboveIt) {
  const std::string v2 = "/sys/fs/cgroup";
  const std::string v1 = "/sys/fs/cgroup/memory";
  // This is 2^63 less 4096, above the 2^62 from which parseLimit() takes a number to mean no
  // limit.
  const std::string v1NoLimit = "9223372036854771712\n";
  struct Case {
    const char* what;
    std::string cgroups;                       // as /proc/self/cgroup gives them
    std::map<std::string, std::string> files;  // all others cannot be read
    std::optional<std::uint64_t> limit;
  };
  // Some rows rest on what must not be read or must not stop the walk. Without a memory controller
  // the file holding "1" has to stay unused, or the limit would be 1. For "/host/path" neither the
  // group nor its parent has a file, and the limit still comes from the root. The hybrid row's
  // second value has no line end and must parse all the same.
  const Case cases[] = {
      {"unified: a limit on a group above",
       "0::/user.slice/app.scope\n",
       {{v2 + "/user.slice/app.scope/memory.max", "max\n"},
        {v2 + "/user.slice/memory.max", "1073741824\n"}},
       1 * kGiB},
      {"unified: the group's own, below its parent's",
       "0::/a/b\n",
       {{v2 + "/a/b/memory.max", "536870912\n"}, {v2 + "/a/memory.max", "1073741824\n"}},
       512 * kMiB},
      {"unified: no limit anywhere", "0::/a\n", {{v2 + "/a/memory.max", "max\n"}}, std::nullopt},
      {"unified: the namespace's root only",
       "0::/\n",
       {{v2 + "/memory.max", "268435456\n"}},
       256 * kMiB},
      {"version 1: unlimited as it writes it",
       "4:memory:/process_api/x\n1:cpu:/\n",
       {{v1 + "/process_api/x/memory.limit_in_bytes", v1NoLimit},
        {v1 + "/process_api/memory.limit_in_bytes", v1NoLimit},
        {v1 + "/memory.limit_in_bytes", v1NoLimit}},
       std::nullopt},
      {"version 1: a limit, among other controllers",
       "5:cpuacct,memory,cpu:/job\n",
       {{v1 + "/job/memory.limit_in_bytes", "2147483648\n"}},
       2 * kGiB},
      {"version 1: a group not seen in this namespace, its root limited",
       "4:memory:/host/path\n",
       {{v1 + "/memory.limit_in_bytes", "805306368\n"}},
       768 * kMiB},
      {"hybrid: the least of both",
       "4:memory:/m\n0::/u\n",
       {{v1 + "/m/memory.limit_in_bytes", "3221225472\n"}, {v2 + "/u/memory.max", "2147483648"}},
       2 * kGiB},
      {"no memory controller",
       "3:cpuset:/x\n2:pids:/x\n",
       {{v1 + "/x/memory.limit_in_bytes", "1"}},
       std::nullopt},
      {"a value that is no number", "0::/a\n", {{v2 + "/a/memory.max", "12abc\n"}}, std::nullopt},
      {"a line that is not a group", "garbage\n", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A path missing from the row's table acts as a file that cannot be read, which is how groups
    // without a limit file are played.
    const ReadSystemFile read = [&](const std::string& path) -> std::optional<std::string> {
      const auto file = c.files.find(path);
      if (file == c.files.end()) return std::nullopt;
      return file->second;
    };
    EXPECT_EQ(cgroupMemoryLimit(c.cgroups, read), c.limit);
  }
}

// Threads that would not fit in the address space are not started: the work then runs on
// fewer, or on the calling thread alone.
TEST(MemoryLimits, ThreadsAreAsManyAsHalfOfTheAddressSpaceLeftHolds) {
  struct Case {
    const char* what;
    // The upper bound of the answer: 300 MiB left would hold seven threads by the sum below, but
    // four are expected.
    int wanted;
    std::optional<std::uint64_t> addressSpace;
    std::uint64_t used;
    int threads;
  };
  // 24 MiB for them all, 16 MiB more for each.
  const Case cases[] = {
      {"no limit", 4, std::nullopt, 0, 4},
      {"room for all", 4, 400 * kMiB, 100 * kMiB, 4},
      {"room for two", 4, 250 * kMiB, 130 * kMiB, 2},
      {"room for one only", 4, 200 * kMiB, 120 * kMiB, 1},
      {"no room for one", 4, 150 * kMiB, 80 * kMiB, 0},
      {"more used than the limit", 4, 100 * kMiB, 200 * kMiB, 0},
      {"none wanted", 0, 4 * kGiB, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MemoryBounds bounds{16 * kGiB, std::nullopt, c.addressSpace, c.used};
    EXPECT_EQ(threadsWithin(c.wanted, 24 * kMiB, 16 * kMiB, bounds), c.threads);
  }
}

}  // namespace
}  // namespace sorvelin
