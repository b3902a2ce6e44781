#include "cdcat_format.h"

namespace sorvelin {

LineOutcome CdCatFormat::appendImportLine(const CatalogueLine& line, std::string& out) const {
  const std::string_view text = line.text;
  const std::size_t secondBar = text.find('|', line.firstBar + 1);
  if (secondBar == std::string_view::npos) return LineOutcome::kNotConvertible;
  const std::size_t pathBegin = line.driveMarker + 1;  // the backslash
  const std::size_t pathEnd = text.find('|', pathBegin);
  if (pathEnd == std::string_view::npos) return LineOutcome::kNotConvertible;

  // One allocation of the right size, should the line be far longer than the buffer.
  out.reserve(out.size() + text.size() + kTail.size());
  out += line.firstField();
  out += text.substr(pathBegin, pathEnd - pathBegin);
  out += text.substr(line.firstBar + 1, secondBar - (line.firstBar + 1));
  out += kTail;
  return LineOutcome::kConverted;
}

}  // namespace sorvelin
