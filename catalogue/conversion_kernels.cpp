#include "conversion_kernels.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cdcat_format.h"
#include "line_outcome.h"

// Highway compiles the part between HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE once for each
// target, by including this file again; the rest is compiled once (HWY_ONCE).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "conversion_kernels.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include "simd_dispatch.h"

#ifndef SORVELIN_CONVERSION_KERNELS_ONCE
#define SORVELIN_CONVERSION_KERNELS_ONCE
namespace sorvelin {
namespace {

// Room a copy may write past the bytes it copies: two vectors of up to 32 bytes.
constexpr std::size_t kCopySlack = 64;

// The CdCat tail and the line end, padded to a whole number of vectors.
struct alignas(32) CdCatEnd {
  std::array<char, 32> bytes;
  std::size_t size;
};
constexpr CdCatEnd makeCdCatEnd() {
  CdCatEnd end{};
  std::size_t n = 0;
  for (const char c : CdCatFormat::kTail) end.bytes[n++] = c;
  end.bytes[n++] = '\r';
  end.bytes[n++] = '\n';
  end.size = n;
  return end;
}
constexpr CdCatEnd kCdCatEnd = makeCdCatEnd();
static_assert(kCdCatEnd.size <= 32);

}  // namespace
}  // namespace sorvelin
#endif

HWY_BEFORE_NAMESPACE();
namespace sorvelin {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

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

// Writes the CdCat tail and CR LF, and up to 32 bytes in all.
HWY_INLINE char* writeCdCatEnd(char* to) {
  const CopyTag d;
  const auto* src = reinterpret_cast<const std::uint8_t*>(kCdCatEnd.bytes.data());
  auto* dst = reinterpret_cast<std::uint8_t*>(to);
  for (std::size_t i = 0; i < kCdCatEnd.bytes.size(); i += hn::Lanes(d)) {
    hn::StoreU(hn::LoadU(d, src + i), d, dst + i);
  }
  return to + kCdCatEnd.size;
}

// The 64 bits of a mask from bit `bit` on.
HWY_INLINE std::uint64_t wordFrom(const std::uint64_t* words, std::size_t bit) {
  const std::size_t k = bit / 64;
  const unsigned shift = bit % 64;
  // A shift by 64 is undefined, so the next word's part moves in two steps.
  return (words[k] >> shift) | ((words[k + 1] << 1) << (63 - shift));
}

// The lowest bit set of the 128 bits lo, hi; 128 when none is.
HWY_INLINE std::size_t lowest(std::uint64_t lo, std::uint64_t hi) {
  return lo != 0 ? std::countr_zero(lo) : 64 + std::countr_zero(hi);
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
  const std::size_t found = k * 64 + std::countr_zero(word);
  return found < to ? found : to;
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
  Parts parts;
  if (HWY_LIKELY(length <= 128)) {
    // The first of a kind among the 128 bits from the line's start is the line's if it lies
    // before the line's end, and the line has none if not.
    const std::uint64_t barsLo = wordFrom(masks.bars, begin);
    const std::uint64_t barsHi = wordFrom(masks.bars, begin + 64);
    parts.firstBar = lowest(barsLo, barsHi);
    parts.driveMarker =
        lowest(wordFrom(masks.driveMarkers, begin), wordFrom(masks.driveMarkers, begin + 64));
    if constexpr (kAllParts) {
      parts.secondBar = lowest(barsLo & (barsLo - 1), barsLo != 0 ? barsHi : barsHi & (barsHi - 1));
      const std::size_t d = parts.driveMarker % 128;
      constexpr std::uint64_t kAll = ~std::uint64_t{0};
      const std::uint64_t afterLo = d < 64 ? (kAll << d) << 1 : 0;
      const std::uint64_t afterHi = d < 64 ? kAll : (kAll << (d - 64)) << 1;
      parts.pathEnd = lowest(barsLo & afterLo, barsHi & afterHi);
    }
    return parts;
  }
  const std::size_t end = begin + length;
  const auto barAfter = [&](std::size_t at) {
    return at < length ? firstSet(masks.bars, begin + at + 1, end) - begin : length;
  };
  parts.firstBar = firstSet(masks.bars, begin, end) - begin;
  parts.driveMarker = firstSet(masks.driveMarkers, begin, end) - begin;
  if constexpr (kAllParts) {
    parts.secondBar = barAfter(parts.firstBar);
    parts.pathEnd = barAfter(parts.driveMarker);
  }
  return parts;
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
    std::size_t end = begin + lowest(wordFrom(context.masks.lineEnds, begin),
                                     wordFrom(context.masks.lineEnds, begin + 64));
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

// CdCat's import line: the first field, the path from the drive marker's backslash, the
// second field, the tail and CR LF, for a line with both bars and a path end.
struct CdCatLines {
  // The longest import line, for the shortest line that has one (4 bytes and a CR), is 31.
  static constexpr std::size_t kGrowth = 7;

  // Writes the import line of `line`, the `length` bytes from `begin` of the stretch, at
  // `out` and returns where it ends.
  template <bool kListing>
  static HWY_INLINE char* build(const char* line, std::size_t begin, std::size_t length, char* out,
                                LineContext& context) {
    const Parts parts = findParts<true>(context.masks, begin, length);
    if (parts.firstBar >= length || parts.driveMarker >= length || parts.secondBar >= length ||
        parts.pathEnd >= length) {
      ++context.unconverted;
      const bool common = parts.firstBar < length && parts.driveMarker < length;
      listLine<kListing>(
          context,
          common ? CdCatFormat::outcomeOfOwnParts(parts.secondBar < length, parts.pathEnd < length)
                 : outcomeOfCommonParts(parts.firstBar < length, parts.driveMarker < length),
          line, length);
      return out;
    }
    const std::size_t pathBegin = parts.driveMarker + 1;  // the backslash
    const char* const runEnd = context.runEnd;
    out = copyPiece(out, line, parts.firstBar, runEnd);
    out = copyPiece(out, line + pathBegin, parts.pathEnd - pathBegin, runEnd);
    out = copyPiece(out, line + parts.firstBar + 1, parts.secondBar - (parts.firstBar + 1), runEnd);
    return writeCdCatEnd(out);
  }
};

// Disclib's import line: the first field in double quotes, the line from its first bar up to
// the bar before the drive letter, or only a bar when there is none there (the bar check
// fails), then the line after the drive marker's colon, and CR LF.
struct DisclibLines {
  // The longest import line, for the shortest line that has one (3 bytes and a CR), is 10.
  static constexpr std::size_t kGrowth = 3;

  template <bool kListing>
  static HWY_INLINE char* build(const char* line, std::size_t begin, std::size_t length, char* out,
                                LineContext& context) {
    const Parts parts = findParts<false>(context.masks, begin, length);
    if (parts.firstBar >= length || parts.driveMarker >= length) {
      ++context.unconverted;
      listLine<kListing>(context,
                         outcomeOfCommonParts(parts.firstBar < length, parts.driveMarker < length),
                         line, length);
      return out;
    }
    const std::size_t d = parts.driveMarker;
    const char* const runEnd = context.runEnd;
    *out++ = '"';
    out = copyPiece(out, line, parts.firstBar, runEnd);
    *out++ = '"';
    if (d >= 2 && line[d - 2] == '|') {
      // That bar ends the middle part and is the bar written after it.
      out = copyPiece(out, line + parts.firstBar, d - 1 - parts.firstBar, runEnd);
    } else {
      *out++ = '|';
      context.barCheckFailed->push_back(context.lines);
      listLine<kListing>(context, LineOutcome::kBarCheckFailed, line, length);
    }
    out = copyPiece(out, line + d + 1, length - (d + 1), runEnd);
    *out++ = '\r';
    *out++ = '\n';
    return out;
  }
};

std::size_t ConvertCdCatStretch(const MarkedStretch& stretch, ConvertedRun& run) {
  return run.listing ? convertLines<CdCatLines, true>(stretch, run)
                     : convertLines<CdCatLines, false>(stretch, run);
}

std::size_t ConvertDisclibStretch(const MarkedStretch& stretch, ConvertedRun& run) {
  return run.listing ? convertLines<DisclibLines, true>(stretch, run)
                     : convertLines<DisclibLines, false>(stretch, run);
}

}  // namespace HWY_NAMESPACE
}  // namespace sorvelin
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace sorvelin {

SORVELIN_SIMD_EXPORT(ConvertCdCatStretch);
SORVELIN_SIMD_EXPORT(ConvertDisclibStretch);

void convertRunWithKernel(ConversionKernel kernel, const ImportFormat& format, std::string_view run,
                          LineScanner& scanner, ConvertedRun& out) {
  scanner.start(run);
  std::size_t at = 0;  // where the next line begins
  while (at < run.size()) {
    const MarkedStretch stretch = scanner.markAt(at);
    const std::size_t taken = kernel == ConversionKernel::kCdCat
                                  ? SORVELIN_SIMD_DISPATCH(ConvertCdCatStretch)(stretch, out)
                                  : SORVELIN_SIMD_DISPATCH(ConvertDisclibStretch)(stretch, out);
    if (taken != 0) {
      at += taken;
      continue;
    }
    // The line does not end within its stretch, or is that long.
    CatalogueLine line;
    at = scanner.lineAt(at, line);
    format.convertLine(line, out);
  }
}

}  // namespace sorvelin
#endif  // HWY_ONCE
