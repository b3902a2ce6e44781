#pragma once

#include <string_view>

namespace sorvelin {

// What became of one catalogue line, and why when it gave no import line.
enum class LineOutcome : unsigned char {
  kConverted,       // its import line was appended
  kBarCheckFailed,  // its import line was appended, but its drive letter has no bar before it
  kNoBar,           // nothing was appended: the line holds no '|'
  kNoDriveMarker,   // nothing was appended: the line holds no ":\"
  kNoSecondBar,     // nothing was appended: one '|' only, so no second field (CdCat)
  kNoPathEnd,       // nothing was appended: no '|' after the drive path (CdCat)
};

// Whether a line with `outcome` has its import line in the import file.
constexpr bool isWritten(LineOutcome outcome) {
  return outcome == LineOutcome::kConverted || outcome == LineOutcome::kBarCheckFailed;
}

// What every format needs of a line, in this order: a first bar, then a drive marker;
// kConverted when the line has both.
constexpr LineOutcome outcomeOfCommonParts(bool hasFirstBar, bool hasDriveMarker) {
  if (!hasFirstBar) return LineOutcome::kNoBar;
  if (!hasDriveMarker) return LineOutcome::kNoDriveMarker;
  return LineOutcome::kConverted;
}

// The short fixed text that says what became of a line with `outcome`; empty for kConverted.
constexpr std::string_view outcomeReasonText(LineOutcome outcome) {
  switch (outcome) {
    case LineOutcome::kConverted:
      break;
    case LineOutcome::kBarCheckFailed:
      return "no \"|\" before the drive letter (bar check); written with an empty middle part";
    case LineOutcome::kNoBar:
      return "no \"|\" in the line";
    case LineOutcome::kNoDriveMarker:
      return "no drive path (no \":\\\" in the line)";
    case LineOutcome::kNoSecondBar:
      return "no second field (one \"|\" only)";
    case LineOutcome::kNoPathEnd:
      return "nothing after the drive path (no \"|\" after it)";
  }
  return {};
}

}  // namespace sorvelin
