#include "usable_processors.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace sorvelin {

int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
  // A mask larger than cpu_set_t holds: count the processors online instead.
  return static_cast<int>(std::max(::sysconf(_SC_NPROCESSORS_ONLN), 1L));
}

int threadsWithin(int wanted, std::uint64_t fixedBytes, std::uint64_t perThreadBytes,
                  const MemoryBounds& bounds) {
  if (!bounds.addressSpace || wanted <= 0) return std::max(wanted, 0);
  const std::uint64_t left = *bounds.addressSpace > bounds.addressSpaceUsed
                                 ? *bounds.addressSpace - bounds.addressSpaceUsed
                                 : 0;
  // The other half is for the rest of the work: its lines, long ones too, and its files.
  const std::uint64_t room = left / 2;
  if (room < fixedBytes + perThreadBytes) return 0;
  const std::uint64_t fit =
      perThreadBytes == 0 ? std::uint64_t(wanted) : (room - fixedBytes) / perThreadBytes;
  return static_cast<int>(std::min<std::uint64_t>(fit, std::uint64_t(wanted)));
}

std::uint64_t threadStackBytes() {
  pthread_attr_t attributes;
  std::size_t bytes = 0;
  if (::pthread_getattr_default_np(&attributes) == 0) {
    (void)::pthread_attr_getstacksize(&attributes, &bytes);
    ::pthread_attr_destroy(&attributes);
  }
  // What glibc takes when it cannot tell: RLIMIT_STACK's usual 8 MiB.
  return bytes > 0 ? bytes : 8 * 1024 * 1024;
}

}  // namespace sorvelin
