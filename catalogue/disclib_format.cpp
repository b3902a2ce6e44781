#include "disclib_format.h"

namespace sorvelin {

LineOutcome DisclibFormat::appendImportLine(const CatalogueLine& line, std::string& out) const {
  const std::string_view text = line.text;
  const std::size_t d = line.driveMarker;
  const bool barBeforeDriveLetter = d >= 2 && text[d - 2] == '|';
  // The middle part runs from the first bar up to the bar before the drive letter. A line
  // without that bar gets none, so that every import line depends on its own line alone.
  std::string_view middle;
  if (barBeforeDriveLetter) middle = text.substr(line.firstBar, d - 2 - line.firstBar);

  // One allocation of the right size, should the line be far longer than the buffer: the
  // import line adds at most the two quotes and a bar.
  out.reserve(out.size() + text.size() + 3);
  out += '"';
  out += line.firstField();
  out += '"';
  out += middle;
  out += '|';
  out += text.substr(d + 1);
  return barBeforeDriveLetter ? LineOutcome::kConverted : LineOutcome::kBarCheckFailed;
}

}  // namespace sorvelin
