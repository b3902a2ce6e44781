#include "cdcat_format.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The format's conversion kernel beside its line-by-line definition. Highway compiles the part
// between HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE once for each target, by including this
// file again; the rest is compiled once (HWY_ONCE).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "cdcat_format.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include "conversion_kernels-inl.h"
#include "simd_dispatch.h"

#ifndef SORVELIN_CDCAT_FORMAT_ONCE
#define SORVELIN_CDCAT_FORMAT_ONCE
namespace sorvelin {
namespace {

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

std::size_t ConvertCdCatStretch(const MarkedStretch& stretch, ConvertedRun& run) {
  return convertStretch<CdCatLines>(stretch, run);
}

}  // namespace HWY_NAMESPACE
}  // namespace sorvelin
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace sorvelin {

SORVELIN_SIMD_EXPORT(ConvertCdCatStretch);

StretchKernel CdCatFormat::stretchKernel() const {
  return &SORVELIN_SIMD_DISPATCH(ConvertCdCatStretch);
}

LineOutcome CdCatFormat::buildImportLine(const CatalogueLine& line, ConvertedRun& out) const {
  const LineOutcome outcome =
      outcomeOfOwnParts(line.secondBar != CatalogueLine::npos, line.pathEnd != CatalogueLine::npos);
  if (outcome != LineOutcome::kConverted) return outcome;
  const std::string_view text = line.text;
  const std::size_t pathBegin = line.driveMarker + 1;  // the backslash
  out.append(line.firstField());
  out.append(text.substr(pathBegin, line.pathEnd - pathBegin));
  out.append(text.substr(line.firstBar + 1, line.secondBar - (line.firstBar + 1)));
  out.append(kTail);
  return LineOutcome::kConverted;
}

}  // namespace sorvelin
#endif  // HWY_ONCE
