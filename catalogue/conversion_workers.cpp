#include "conversion_workers.h"

#include <algorithm>

#include "memory_limits.h"
#include "usable_processors.h"

namespace sorvelin {

int conversionWorkers(const ConversionOptions& options) {
  if (options.workers >= 0) return options.workers;
  // A run holds up to two blocks of lines and about as many converted bytes; the writer and
  // the two runs beyond the workers' come with the first worker.
  const std::uint64_t run = 4 * std::uint64_t(options.parallelBlockSize);
  const std::uint64_t stack = threadStackBytes();
  return threadsWithin(std::clamp(usableProcessors() - 1, 0, kMostConversionWorkers),
                       stack + 2 * run, stack + run, processMemoryBounds());
}

bool convertsInParallel(const ConversionOptions& options, std::uint64_t fileBytes) {
  if (fileBytes < 2 * std::uint64_t(options.parallelBlockSize)) return false;
  return options.workers >= 0 || fileBytes >= options.parallelFrom;
}

}  // namespace sorvelin
