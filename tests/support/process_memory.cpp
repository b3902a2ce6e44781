#include "process_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace sorvelin::testing {
namespace {

// The VmHWM line of /proc/self/status, in KiB; 0 if unknown.
std::uint64_t highWaterMarkKiB() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  unsigned long long kib = 0;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmHWM: %llu kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

}  // namespace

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
  // The kernel's high-water mark follows restartPeakResident(); getrusage()'s does not.
  std::uint64_t peak = highWaterMarkKiB();
  if (peak == 0) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    peak = static_cast<std::uint64_t>(usage.ru_maxrss);  // KiB on Linux
  }
  // The kernel folds its per-CPU counts into the peak lazily, so the peak it reports can
  // trail the resident size read just now.
  const std::uint64_t now = residentKiB();
  return peak > now ? peak : now;
}

bool restartPeakResident() {
  std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
  if (!refs) return false;
  // "5" resets the high-water mark to the resident size (Linux 4.0 and later).
  const bool written = std::fputs("5", refs) >= 0;
  return std::fclose(refs) == 0 && written;
}

}  // namespace sorvelin::testing
