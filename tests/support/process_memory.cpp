#include "process_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace sorvelin::testing {

std::uint64_t residentKiB() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long long pages = 0;
  unsigned long long resident = 0;
  const bool read = std::fscanf(statm, "%llu %llu", &pages, &resident) == 2;
  std::fclose(statm);
  return read ? resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) / 1024 : 0;
}

std::uint64_t peakResidentKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // KiB on Linux. The kernel folds its per-CPU counts into the peak lazily, so the peak it
  // reports can trail the resident size read just now.
  const auto peak = static_cast<std::uint64_t>(usage.ru_maxrss);
  const std::uint64_t now = residentKiB();
  return peak > now ? peak : now;
}

}  // namespace sorvelin::testing
