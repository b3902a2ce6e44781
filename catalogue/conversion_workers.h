#pragma once

#include <cstdint>

#include "conversion_options.h"

namespace sorvelin {

// The most threads that convert runs beside the calling one.
inline constexpr int kMostConversionWorkers = 4;

// How many threads beside the calling one convert runs of a large catalogue file: the options'
// workers where it is set (>= 0), otherwise one for each processor this process may
// run on but one (left to the reading, the writing and the telling), at most
// kMostConversionWorkers, and no more than half of what the address-space limit leaves holds.
int conversionWorkers(const ConversionOptions& options);

// Whether a catalogue file of `fileBytes` is converted on those threads: where it gives them
// runs to share (two parallel blocks or more) and, unless the options set the count, where it
// is the options' parallelFrom or larger (below 256 MiB the threads took as long or
// longer, for 1.5 to 2.4 times the processor time).
bool convertsInParallel(const ConversionOptions& options, std::uint64_t fileBytes);

}  // namespace sorvelin
