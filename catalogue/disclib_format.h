#pragma once

#include "import_format.h"

namespace sorvelin {

// Disclib's import format: the first field in double quotes, then the rest of the line from
// its first bar on without the drive letter and the colon. A line whose drive letter has no
// bar directly before it fails the bar check; it is written with nothing between the quoted
// first field and the path.
class DisclibFormat : public ImportFormat {
 public:
  static constexpr std::string_view kFileName = "import_disclib.txt";

  std::string_view fileName() const override { return kFileName; }

  // The format's conversion kernel on the target chosen now, beside buildImportLine() in the
  // format's own file.
  StretchKernel stretchKernel() const override;

 private:
  LineOutcome buildImportLine(const CatalogueLine& line, ConvertedRun& out) const override;
};

}  // namespace sorvelin
