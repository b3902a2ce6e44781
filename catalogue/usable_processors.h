#pragma once

#include <cstdint>

#include "memory_limits.h"

namespace sorvelin {

// How many processors this process may run on (its affinity mask), at least 1.
int usableProcessors();

// How many of `wanted` threads fit in half of what `bounds` leaves of the address space, where
// they take `fixedBytes` together and `perThreadBytes` more each: all of them without an
// address-space limit, none when not even one fits.
int threadsWithin(int wanted, std::uint64_t fixedBytes, std::uint64_t perThreadBytes,
                  const MemoryBounds& bounds);

// The address space a new thread's stack takes.
std::uint64_t threadStackBytes();

}  // namespace sorvelin
