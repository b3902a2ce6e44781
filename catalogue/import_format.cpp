#include "import_format.h"

namespace sorvelin {

void ImportFormat::convertRun(std::string_view run, LineScanner& scanner, ConvertedRun& out) const {
  scanner.forEachLine(run, [&](const CatalogueLine& line) {
    ++out.lines;
    switch (appendImportLine(line, out)) {
      case LineOutcome::kNotConvertible:
        ++out.unconverted;
        return true;
      case LineOutcome::kBarCheckFailed:
        out.barCheckFailed.push_back(out.lines);
        break;
      case LineOutcome::kConverted:
        break;
    }
    out.append("\r\n");
    return true;
  });
}

}  // namespace sorvelin
