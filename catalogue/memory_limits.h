#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorvelin {

// What bounds the memory this process may take, in bytes.
struct MemoryBounds {
  std::uint64_t physical = 0;                 // the machine's memory
  std::optional<std::uint64_t> cgroup;        // the least limit of its control groups
  std::optional<std::uint64_t> addressSpace;  // its address-space limit (RLIMIT_AS)
  std::uint64_t addressSpaceUsed = 0;         // the address space it holds now
};

// The longest catalogue line to hold within `bounds`: a quarter of the least of the machine's
// memory, the control groups' limit and what the address-space limit leaves, but never less
// than a MiB (a line that size fails for want of memory rather than for the limit).
std::size_t maxLineBytesWithin(const MemoryBounds& bounds);

// Reads the whole of a small file of the system by its path; nullopt when it cannot.
using ReadSystemFile = std::function<std::optional<std::string>(const std::string& path)>;

// The least memory limit of the control groups that `cgroups` (the text of /proc/self/cgroup)
// names, and of those above them up to the hierarchy's root: memory.max under the unified
// hierarchy in /sys/fs/cgroup, memory.limit_in_bytes under the memory controller's of version 1
// in /sys/fs/cgroup/memory; nullopt when none sets a limit. Files are read with `read`.
std::optional<std::uint64_t> cgroupMemoryLimit(std::string_view cgroups,
                                               const ReadSystemFile& read);

// The bounds of this process now, from sysconf(), /proc/self/cgroup and /sys/fs/cgroup,
// getrlimit() and /proc/self/statm.
MemoryBounds processMemoryBounds();

}  // namespace sorvelin
