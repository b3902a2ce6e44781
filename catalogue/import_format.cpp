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
  switch (appendImportLine(line, out)) {
    case LineOutcome::kNotConvertible:
      ++out.unconverted;
      return;
    case LineOutcome::kBarCheckFailed:
      out.barCheckFailed.push_back(out.lines);
      break;
    case LineOutcome::kConverted:
      break;
  }
  out.append("\r\n");
}

}  // namespace sorvelin
