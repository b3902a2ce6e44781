#pragma once

#include <cstdint>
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

// A line of a run that is listed: one that gave no import line, or failed the bar check.
struct ListedLine {
  std::uint64_t line;     // numbered from 1 within the run
  LineOutcome outcome;    // what became of it, never kConverted
  std::string_view text;  // the line, where the run holds it

  bool operator==(const ListedLine&) const = default;
};

// The short fixed text that says what became of a line with `outcome`; empty for kConverted.
constexpr std::string_view outcomeReasonText(LineOutcome outcome) {
  switch (outcome) {
    case LineOutcome::kConverted:
      break;
    case LineOutcome::kBarCheckFailed:
      return "no \"|\" before the drive letter (bar check)";
    case LineOutcome::kNoBar:
      return "no \"|\" in the line";
    case LineOutcome::kNoDriveMarker:
      return "no drive path";
    case LineOutcome::kNoSecondBar:
      return "no second field";
    case LineOutcome::kNoPathEnd:
      return "nothing after the path's field";
  }
  return {};
}

}  // namespace sorvelin
