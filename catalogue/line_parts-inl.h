// Where a catalogue line's parts lie, worked out from the masks of markStructure(): the one home
// of the line rules on the masks, shared by the line scan's kernels, the LineScanner and the
// formats' conversion kernels; parseCatalogueLine() says what each part means.
//
// A kernel file includes this after <hwy/foreach_target.h>, which compiles it once per target;
// the LineScanner includes it after <hwy/highway.h> alone, for the static target. The
// functions are plain scalar code on 64-bit words, alike on every target.

// The guard flips for each target, so that the part below is compiled once per target.
#if defined(SORVELIN_CATALOGUE_LINE_PARTS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef SORVELIN_CATALOGUE_LINE_PARTS_INL_H_
#undef SORVELIN_CATALOGUE_LINE_PARTS_INL_H_
#else
#define SORVELIN_CATALOGUE_LINE_PARTS_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "catalogue_line.h"
#include "structure_masks.h"

HWY_BEFORE_NAMESPACE();
namespace sorvelin {
namespace HWY_NAMESPACE {

// The 64 bits of a mask from bit `bit` on; the mask holds the word after bit's.
HWY_INLINE std::uint64_t bitsFrom(const std::uint64_t* words, std::size_t bit) {
  const std::size_t k = bit / 64;
  const unsigned shift = bit % 64;
  // A shift by 64 is undefined, so the next word's part moves in two steps.
  return (words[k] >> shift) | ((words[k + 1] << 1) << (63 - shift));
}

// The lowest bit set of the 128 bits lo, hi; 128 when none is.
HWY_INLINE std::size_t lowest(std::uint64_t lo, std::uint64_t hi) {
  return lo != 0 ? static_cast<std::size_t>(std::countr_zero(lo))
                 : 64 + static_cast<std::size_t>(std::countr_zero(hi));
}

// The first bit set in [from, to) of a mask, or `to` when none is.
HWY_INLINE std::size_t firstSet(const std::uint64_t* words, std::size_t from, std::size_t to) {
  if (from >= to) return to;
  std::size_t k = from / 64;
  std::uint64_t word = words[k] & (~std::uint64_t{0} << (from % 64));
  while (word == 0) {
    if (++k * 64 >= to) return to;
    word = words[k];
  }
  const std::size_t found = k * 64 + static_cast<std::size_t>(std::countr_zero(word));
  return found < to ? found : to;
}

// The parts among the 128 bits of the masks from a line's start, counted from it; 128 for a
// part that is not among them. Each is the line's when it lies before the line's end, and the
// line has none when it lies at or past it, or when the line is at most 128 bytes long.
struct NearParts {
  std::size_t firstBar;     // the first bar
  std::size_t driveMarker;  // the first drive marker
  std::size_t secondBar;    // the bar after the first bar; with kAllParts only
  std::size_t pathEnd;      // the bar after the drive marker, 128 without it; kAllParts only
};

// The parts among the 128 bits from bit `begin` of `masks`, a line's start; with kAllParts the
// second bar and the path end too. Takes no branch that depends on the bytes.
template <bool kAllParts>
HWY_INLINE NearParts partsNear(const StructureMasks& masks, std::size_t begin) {
  NearParts parts;
  const std::uint64_t barsLo = bitsFrom(masks.bars, begin);
  const std::uint64_t barsHi = bitsFrom(masks.bars, begin + 64);
  parts.firstBar = lowest(barsLo, barsHi);
  parts.driveMarker =
      lowest(bitsFrom(masks.driveMarkers, begin), bitsFrom(masks.driveMarkers, begin + 64));
  if constexpr (kAllParts) {
    parts.secondBar = lowest(barsLo & (barsLo - 1), barsLo != 0 ? barsHi : barsHi & (barsHi - 1));
    const std::size_t d = parts.driveMarker % 128;
    constexpr std::uint64_t kAll = ~std::uint64_t{0};
    const std::uint64_t afterLo = d < 64 ? (kAll << d) << 1 : 0;
    const std::uint64_t afterHi = d < 64 ? kAll : (kAll << (d - 64)) << 1;
    const std::size_t pathEnd = lowest(barsLo & afterLo, barsHi & afterHi);
    parts.pathEnd = parts.driveMarker < 128 ? pathEnd : 128;
  } else {
    parts.secondBar = parts.pathEnd = 128;
  }
  return parts;
}

// The positions of a line's parts found so far; npos for those not found yet.
struct PartPositions {
  std::size_t firstBar = CatalogueLine::npos;
  std::size_t driveMarker = CatalogueLine::npos;
  std::size_t secondBar = CatalogueLine::npos;  // with kAllParts only
  std::size_t pathEnd = CatalogueLine::npos;    // with kAllParts only
};

// Adds to `found` the parts that bits [from, to) of `masks` hold, the bytes of a line that
// follow those already searched, a part kept where one was found before; bit b stands for
// position origin + b. However long the line, in as many steps as it takes.
template <bool kAllParts>
HWY_INLINE void addParts(const StructureMasks& masks, std::size_t from, std::size_t to,
                         std::size_t origin, PartPositions& found) {
  constexpr std::size_t npos = CatalogueLine::npos;
  const auto first = [&](const std::uint64_t* mask, std::size_t at) {
    const std::size_t bit = firstSet(mask, at, to);
    return bit < to ? origin + bit : npos;
  };
  // The first of these bits after position `at`.
  const auto after = [&](std::size_t at) { return std::max(origin + from, at + 1) - origin; };
  if (found.firstBar == npos) found.firstBar = first(masks.bars, from);
  if (found.driveMarker == npos) found.driveMarker = first(masks.driveMarkers, from);
  if constexpr (kAllParts) {
    if (found.firstBar != npos && found.secondBar == npos)
      found.secondBar = first(masks.bars, after(found.firstBar));
    if (found.driveMarker != npos && found.pathEnd == npos)
      found.pathEnd = first(masks.bars, after(found.driveMarker));
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace sorvelin
HWY_AFTER_NAMESPACE();

#endif  // SORVELIN_CATALOGUE_LINE_PARTS_INL_H_ toggle
