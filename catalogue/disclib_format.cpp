#include "disclib_format.h"

#include "conversion_kernels.h"

namespace sorvelin {

void DisclibFormat::convertRun(std::string_view run, LineScanner& scanner,
                               ConvertedRun& out) const {
  if (scanner.path() == ScanPath::kScalar) return convertRunLineByLine(run, scanner, out);
  convertRunWithKernel(ConversionKernel::kDisclib, *this, run, scanner, out);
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
