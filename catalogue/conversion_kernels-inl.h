// What the formats' conversion kernels share: the loop that takes a marked stretch's lines,
// a line's parts from the masks, the copies of pieces and the listing of lines. A format's own
// file includes this after <hwy/foreach_target.h> and <hwy/highway.h>, gives a Lines type
// whose build() writes one import line, and exports convertStretch<Lines> as its kernel (see
// StretchKernel in import_format.h).

// The guard flips for each target, so that the part below is compiled once per target.
#if defined(SORVELIN_CATALOGUE_CONVERSION_KERNELS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef SORVELIN_CATALOGUE_CONVERSION_KERNELS_INL_H_
#undef SORVELIN_CATALOGUE_CONVERSION_KERNELS_INL_H_
#else
#define SORVELIN_CATALOGUE_CONVERSION_KERNELS_INL_H_
#endif

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "converted_run.h"
#include "line_outcome.h"
#include "line_parts-inl.h"
#include "line_scan.h"

HWY_BEFORE_NAMESPACE();
namespace sorvelin {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Room a copy may write past the bytes it copies: two vectors of up to 32 bytes.
inline constexpr std::size_t kCopySlack = 64;

// Copies are made a vector of at most 32 bytes at a time: most pieces are shorter.
using CopyTag = hn::CappedTag<std::uint8_t, 32>;

// Copies the `n` bytes at `from` to `to` and returns to + n. Writes up to two vectors past
// them and reads as far, where the run still holds that much, else copies them exactly.
HWY_INLINE char* copyPiece(char* to, const char* from, std::size_t n, const char* runEnd) {
  const CopyTag d;
  const std::size_t lanes = hn::Lanes(d);
  const auto* src = reinterpret_cast<const std::uint8_t*>(from);
  auto* dst = reinterpret_cast<std::uint8_t*>(to);
  const std::size_t readable = static_cast<std::size_t>(runEnd - from);
  if (HWY_LIKELY(n <= 2 * lanes && 2 * lanes <= readable)) {
    // Most pieces: two vectors whatever their length, so that no branch depends on it.
    const auto low = hn::LoadU(d, src);
    const auto high = hn::LoadU(d, src + lanes);
    hn::StoreU(low, d, dst);
    hn::StoreU(high, d, dst + lanes);
  } else if (n + lanes <= readable) {
    for (std::size_t i = 0; i < n; i += lanes) hn::StoreU(hn::LoadU(d, src + i), d, dst + i);
  } else if (n != 0) {
    std::memcpy(to, from, n);
  }
  return to + n;
}

// The parts of a line, counted from its start; one at or past the line's length is none.
struct Parts {
  std::size_t firstBar;
  std::size_t driveMarker;
  std::size_t secondBar;  // with kAllParts only
  std::size_t pathEnd;    // with kAllParts only, and only when there is a drive marker
};

// The parts of the `length` bytes from `begin` of the stretch, a line that ends there.
template <bool kAllParts>
HWY_INLINE Parts findParts(const StructureMasks& masks, std::size_t begin, std::size_t length) {
  if (HWY_LIKELY(length <= 128)) {
    // A part not among the 128 bits from the line's start is 128, at or past its end.
    const NearParts near = partsNear<kAllParts>(masks, begin);
    return {near.firstBar, near.driveMarker, near.secondBar, near.pathEnd};
  }
  PartPositions found;
  addParts<kAllParts>(masks, begin, begin + length, 0, found);
  const auto inLine = [&](std::size_t at) {
    return at == CatalogueLine::npos ? length : at - begin;
  };
  return {inLine(found.firstBar), inLine(found.driveMarker), inLine(found.secondBar),
          inLine(found.pathEnd)};
}

// What a line builder needs besides its line. Everything is a copy of its own, so that the
// compiler need not load it anew after each byte written.
struct LineContext {
  StructureMasks masks;
  const char* runEnd;
  std::uint64_t lines;  // of the run so far, this one included
  std::uint64_t unconverted;
  std::vector<std::uint64_t>* barCheckFailed;
  std::vector<ListedLine>* listed;  // with kListing only
};

// Lists the line of `context`, the `length` bytes at `line`, as `outcome`, when the kernel is
// the one for runs that list; the other has no step for it.
template <bool kListing>
HWY_INLINE void listLine(LineContext& context, LineOutcome outcome, const char* line,
                         std::size_t length) {
  if constexpr (kListing)
    context.listed->push_back({context.lines, outcome, std::string_view(line, length)});
}

// Builds, with `Lines::build`, the lines of `stretch` that end at a CR within it, up to the
// first one of a referred piece's size, writing them to `run`; returns where the line after
// them begins. Room for Lines::kGrowth bytes per byte of the stretch suffices. With kListing,
// the lines are listed in the run as well.
template <class Lines, bool kListing>
HWY_INLINE std::size_t convertLines(const MarkedStretch& stretch, ConvertedRun& run) {
  const char* const bytes = stretch.bytes;
  const std::size_t count = stretch.count;
  LineContext context{stretch.masks,   stretch.runEnd,      run.lines,
                      run.unconverted, &run.barCheckFailed, kListing ? &run.listed : nullptr};
  char* const first = run.room(Lines::kGrowth * count + kCopySlack);
  char* out = first;
  // Each line's CR is sought among the 128 bits from its start, farther only for a longer
  // line, so that the loop takes few branches that depend on the bytes. No bit is set past
  // the stretch.
  std::size_t begin = 0;  // of the next line
  while (begin < count) {
    std::size_t end = begin + lowest(bitsFrom(context.masks.lineEnds, begin),
                                     bitsFrom(context.masks.lineEnds, begin + 64));
    if (HWY_UNLIKELY(end - begin == 128)) {
      end = firstSet(context.masks.lineEnds, end, count);
      if (end == count) break;
    }
    // A line this long may have pieces that are referred, not copied: left to the format.
    if (HWY_UNLIKELY(end - begin >= ConvertedRun::kReferredSize)) break;
    ++context.lines;
    out = Lines::template build<kListing>(bytes + begin, begin, end - begin, out, context);
    begin = end + 1;
    if (bytes + begin < context.runEnd && bytes[begin] == '\n') ++begin;
  }
  run.grow(static_cast<std::size_t>(out - first));
  run.lines = context.lines;
  run.unconverted = context.unconverted;
  return begin;
}

// A format's kernel, for its `Lines`: the kernel for runs that list, or the one for runs that
// do not, which has no step for it.
template <class Lines>
HWY_INLINE std::size_t convertStretch(const MarkedStretch& stretch, ConvertedRun& run) {
  return run.listing ? convertLines<Lines, true>(stretch, run)
                     : convertLines<Lines, false>(stretch, run);
}

}  // namespace HWY_NAMESPACE
}  // namespace sorvelin
HWY_AFTER_NAMESPACE();

#endif  // SORVELIN_CATALOGUE_CONVERSION_KERNELS_INL_H_ toggle
