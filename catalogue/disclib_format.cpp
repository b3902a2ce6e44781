#include "disclib_format.h"

#include <cstddef>

// The format's conversion kernel beside its line-by-line definition. Highway compiles the part
// between HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE once for each target, by including this
// file again; the rest is compiled once (HWY_ONCE).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "disclib_format.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include "conversion_kernels-inl.h"
#include "simd_dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace sorvelin {
namespace HWY_NAMESPACE {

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

std::size_t ConvertDisclibStretch(const MarkedStretch& stretch, ConvertedRun& run) {
  return convertStretch<DisclibLines>(stretch, run);
}

}  // namespace HWY_NAMESPACE
}  // namespace sorvelin
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace sorvelin {

SORVELIN_SIMD_EXPORT(ConvertDisclibStretch);

StretchKernel DisclibFormat::stretchKernel() const {
  return &SORVELIN_SIMD_DISPATCH(ConvertDisclibStretch);
}

LineOutcome DisclibFormat::buildImportLine(const CatalogueLine& line, ConvertedRun& out) const {
  const std::string_view text = line.text;
  const std::size_t d = line.driveMarker;
  const bool barBeforeDriveLetter = d >= 2 && text[d - 2] == '|';
  // The middle part runs from the first bar up to the bar before the drive letter. A line
  // without that bar gets none, so that every import line depends on its own line alone.
  std::string_view middle;
  if (barBeforeDriveLetter) middle = text.substr(line.firstBar, d - 2 - line.firstBar);

  out.append('"');
  out.append(line.firstField());
  out.append('"');
  out.append(middle);
  out.append('|');
  out.append(text.substr(d + 1));
  return barBeforeDriveLetter ? LineOutcome::kConverted : LineOutcome::kBarCheckFailed;
}

}  // namespace sorvelin
#endif  // HWY_ONCE
