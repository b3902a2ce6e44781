#include "import_format.h"

namespace sorvelin {

void ImportFormat::convertRun(std::string_view run, LineScanner& scanner, ConvertedRun& out) const {
  convertRunLineByLine(run, scanner, out);
}

void ImportFormat::convertRunLineByLine(std::string_view run, LineScanner& scanner,
                                        ConvertedRun& out) const {
  scanner.forEachLine(run, [&](const CatalogueLine& line) {
    convertLine(line, out);
    return true;
  });
}

void ImportFormat::convertLine(const CatalogueLine& line, ConvertedRun& out) const {
  ++out.lines;
  const LineOutcome outcome = appendImportLine(line, out);
  if (outcome != LineOutcome::kConverted && out.listing)
    out.listed.push_back({out.lines, outcome, line.text});
  if (!isWritten(outcome)) {
    ++out.unconverted;
    return;
  }
  if (outcome == LineOutcome::kBarCheckFailed) out.barCheckFailed.push_back(out.lines);
  out.append("\r\n");
}

}  // namespace sorvelin
