/*
 * Turns what the system says about memory into the longest catalogue line worth holding.
 * processMemoryBounds() gathers the machine's memory, the control groups' least limit and the
 * address-space limit, and maxLineBytesWithin() reduces them to one number. A bound that cannot be
 * read drops out of the comparison instead of ending the work. cgroupMemoryLimit() gets its file
 * reader as a parameter, so the same walk runs on the real system files or on a table of texts.
 */
#include "memory_limits.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "unique_fd.h"
#include "write_all.h"

namespace sorvelin {
namespace {

constexpr std::uint64_t kLeastLineLimit = 1024 * 1024;
// Version 1 writes "no limit" as the largest page-aligned 64-bit number; none sets one so large.
constexpr std::uint64_t kNoLimitFrom = std::uint64_t(1) << 62;

// An absent value means no limit, so it gives way to a number; the result is absent only when both
// are.
std::optional<std::uint64_t> least(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The limit a control group's file gives: a number of bytes, or "max" for none.
std::optional<std::uint64_t> parseLimit(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  std::uint64_t value = 0;
  // from_chars() stops at the first character that is no digit, so "12abc" leaves `end` short of
  // the text's end and is refused, and "max" fails at once. Either way the group counts as having
  // no limit.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      value >= kNoLimitFrom)
    return std::nullopt;
  return value;
}

// The least limit in `file` of the group `path` (absolute within its hierarchy, mounted at
// `root`) and of each group above it.
std::optional<std::uint64_t> leastLimitUpwards(const std::string& root, std::string_view path,
                                               const char* file, const ReadSystemFile& read) {
  std::optional<std::uint64_t> found;
  // "/a/b" is followed by "/a" and then "/". For "/a" rfind() gives 0, and the lower bound of 1
  // keeps the slash, so the root is looked at too before the loop breaks.
  while (path.starts_with('/')) {
    const std::string folder = path == "/" ? root : root + std::string(path);
    // A group whose file cannot be read is passed over and the walk goes on, as a limit above it
    // still holds.
    if (const std::optional<std::string> text = read(folder + file))
      found = least(found, parseLimit(*text));
    if (path == "/") break;
    path = path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
  }
  return found;
}

std::optional<std::string> readSystemFile(const std::string& path) {
  const UniqueFd fd(
      retryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); }));
  if (!fd) return std::nullopt;
  std::string text;
  char buffer[4096];
  // Such files are a line or a few; more is not one of them.
  while (text.size() < 64 * 1024) {
    const ssize_t n = retryInterrupted([&] { return ::read(fd.get(), buffer, sizeof buffer); });
    if (n < 0) return std::nullopt;
    // Only reaching the end of the file counts as success: a read error or a text of 64 KiB or
    // more gives nullopt, not a part of the file.
    if (n == 0) return text;
    text.append(buffer, std::size_t(n));
  }
  return std::nullopt;
}

}  // namespace

std::size_t maxLineBytesWithin(const MemoryBounds& bounds) {
  std::uint64_t smallest = bounds.physical;
  if (bounds.cgroup) smallest = std::min(smallest, *bounds.cgroup);
  if (bounds.addressSpace) {
    // Both numbers are unsigned, so use above the limit must become 0 here; the difference would
    // wrap to a huge number.
    const std::uint64_t left = *bounds.addressSpace > bounds.addressSpaceUsed
                                   ? *bounds.addressSpace - bounds.addressSpaceUsed
                                   : 0;
    smallest = std::min(smallest, left);
  }
  // With 400 MiB of address space, 100 MiB of it used, 300 MiB are left and the result is 75 MiB.
  // The upper cap matters where size_t is narrower than 64 bits, and keeps the cast from cutting
  // the number.
  return static_cast<std::size_t>(std::min<std::uint64_t>(
      std::max(smallest / 4, kLeastLineLimit), std::numeric_limits<std::size_t>::max() / 2));
}

std::optional<std::uint64_t> cgroupMemoryLimit(std::string_view cgroups,
                                               const ReadSystemFile& read) {
  std::optional<std::uint64_t> found;
  while (!cgroups.empty()) {
    // hierarchy-ID:controllers:path
    const std::size_t lineEnd = std::min(cgroups.find('\n'), cgroups.size());
    const std::string_view line = cgroups.substr(0, lineEnd);
    cgroups.remove_prefix(std::min(lineEnd + 1, cgroups.size()));
    const std::size_t first = line.find(':');
    // Only the first two colons divide the line, so a path may hold colons itself. A line with
    // fewer than two is skipped.
    const std::size_t second = first == line.npos ? line.npos : line.find(':', first + 1);
    if (second == line.npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (id == "0" && controllers.empty()) {
      found = least(found, leastLimitUpwards("/sys/fs/cgroup", path, "/memory.max", read));
      continue;
    }
    // Names are compared whole, one between commas at a time: "cpuacct,memory,cpu" matches at its
    // second name.
    for (std::string_view rest = controllers; !rest.empty();) {
      const std::size_t comma = std::min(rest.find(','), rest.size());
      if (rest.substr(0, comma) == "memory") {
        found = least(found, leastLimitUpwards("/sys/fs/cgroup/memory", path,
                                               "/memory.limit_in_bytes", read));
      }
      rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
  }
  return found;
}

MemoryBounds processMemoryBounds() {
  MemoryBounds bounds;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  // An unknown size becomes the largest number, which loses against every other bound. Both
  // factors are widened before multiplying, as a 32-bit long could overflow.
  bounds.physical = pageSize > 0 && pages > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize)
                                              : std::numeric_limits<std::uint64_t>::max();
  if (const std::optional<std::string> cgroups = readSystemFile("/proc/self/cgroup"))
    bounds.cgroup = cgroupMemoryLimit(*cgroups, readSystemFile);
  rlimit addressSpace{};
  if (::getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY) {
    bounds.addressSpace = addressSpace.rlim_cur;
    // The first field: the pages the process maps.
    std::uint64_t mapped = 0;
    // If this file cannot be read, the used space stays 0 and the whole limit counts as left.
    if (const std::optional<std::string> statm = readSystemFile("/proc/self/statm")) {
      std::from_chars(statm->data(), statm->data() + statm->size(), mapped);
      if (pageSize > 0) bounds.addressSpaceUsed = mapped * std::uint64_t(pageSize);
    }
  }
  return bounds;
}

}  // namespace sorvelin
