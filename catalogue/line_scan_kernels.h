#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "structure_masks.h"

// The SIMD kernels of the line scan and the line search, written once with Highway and run on
// the best target this machine has, chosen at run time.
namespace sorvelin {

// Sets words [0, ceil(count / 64)) of `masks` for bytes [0, count) of `bytes`, bits from count
// on cleared. Reads bytes [0, readable), readable >= count; a ':' at count - 1 is a drive
// marker only when readable > count and the byte at count is a '\'.
void markStructure(const char* bytes, std::size_t count, std::size_t readable,
                   const StructureMasks& masks);

// One line of a marked stretch. Its parts count from `begin`, and one at or past `end - begin`
// is none; they are exact only when `settled`, else they lie beyond the bits that were read.
struct StretchLine {
  std::uint32_t begin;  // the stretch's start, or the byte after the CR before
  std::uint32_t end;    // its CR
  std::uint8_t firstBar;
  std::uint8_t secondBar;
  std::uint8_t driveMarker;
  std::uint8_t pathEnd;
  bool settled;
};

// Lists in `lines` the lines that end at a CR within the `count` bytes whose masks `masks` hold,
// the first searched from byte 0, and returns how many. The masks hold ceil(count / 64) + 2
// words; `lines` has room for count + 4.
std::size_t listLines(const StructureMasks& masks, std::size_t count, StretchLine* lines);

// Asks for bytes [begin, end) to be brought into the caches, without waiting for them.
void prefetch(const char* begin, const char* end);

// The first place in [begin, end) where `text` (not empty) starts and ends, or nullptr.
const char* findText(const char* begin, const char* end, std::string_view text);

// As findText(), and sets `lineEnds` to the number of CRs before the place found, or in
// [begin, end) when there is none, counted in the same pass.
const char* findTextCounting(const char* begin, const char* end, std::string_view text,
                             std::size_t& lineEnds);

// The number of CRs in [begin, end).
std::size_t countLineEnds(const char* begin, const char* end);

// The Highway targets the kernels were built for that this machine runs, best first (as long
// as no target is forced).
std::vector<std::int64_t> kernelTargets();
// Makes the kernels run on `target`, one of kernelTargets(), or again on the best with 0. For
// tests and benchmarks, which compare the targets.
void forceKernelTarget(std::int64_t target);
// Name of the target the kernels run on now, such as "AVX2".
const char* kernelTargetName();

}  // namespace sorvelin
