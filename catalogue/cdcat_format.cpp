#include "cdcat_format.h"

#include "conversion_kernels.h"

namespace sorvelin {

void CdCatFormat::convertRun(std::string_view run, LineScanner& scanner, ConvertedRun& out) const {
  if (scanner.path() == ScanPath::kScalar) return convertRunLineByLine(run, scanner, out);
  convertRunWithKernel(ConversionKernel::kCdCat, *this, run, scanner, out);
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
