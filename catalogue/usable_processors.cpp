#include "usable_processors.h"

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

}  // namespace sorvelin
