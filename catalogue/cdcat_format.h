#pragma once

#include "import_format.h"

namespace sorvelin {

// CdCat's import format: first field, the path from the drive marker's backslash up to the
// next bar, second field, then a fixed tail. Needs a second bar and a bar after the path, as
// CatalogueLine gives them.
class CdCatFormat : public ImportFormat {
 public:
  static constexpr std::string_view kFileName = "import_cdcat.txt";
  static constexpr std::string_view kTail = ";0;Jun 15 13:37 2005";

  std::string_view fileName() const override { return kFileName; }

  // What CdCat needs of a line beyond the first bar and the drive marker, in this order: a
  // second bar, then a bar after the drive path; kConverted when the line has both.
  static constexpr LineOutcome outcomeOfOwnParts(bool hasSecondBar, bool hasPathEnd) {
    if (!hasSecondBar) return LineOutcome::kNoSecondBar;
    if (!hasPathEnd) return LineOutcome::kNoPathEnd;
    return LineOutcome::kConverted;
  }

  // The format's conversion kernel on the target chosen now, beside buildImportLine() in the
  // format's own file.
  StretchKernel stretchKernel() const override;

 private:
  LineOutcome buildImportLine(const CatalogueLine& line, ConvertedRun& out) const override;
};

}  // namespace sorvelin
