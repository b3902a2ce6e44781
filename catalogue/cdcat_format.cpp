#include "cdcat_format.h"

namespace sorvelin {

LineOutcome CdCatFormat::buildImportLine(const CatalogueLine& line, ImportBuffer& out) const {
  const std::string_view text = line.text;
  const std::size_t secondBar = text.find('|', line.firstBar + 1);
  if (secondBar == std::string_view::npos) return LineOutcome::kNotConvertible;
  const std::size_t pathBegin = line.driveMarker + 1;  // the backslash
  const std::size_t pathEnd = text.find('|', pathBegin);
  if (pathEnd == std::string_view::npos) return LineOutcome::kNotConvertible;

  out.append(line.firstField());
  out.append(text.substr(pathBegin, pathEnd - pathBegin));
  out.append(text.substr(line.firstBar + 1, secondBar - (line.firstBar + 1)));
  out.append(kTail);
  return LineOutcome::kConverted;
}

}  // namespace sorvelin
