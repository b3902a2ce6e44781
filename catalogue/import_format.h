#pragma once

#include <string>
#include <string_view>

#include "buffered_writer.h"
#include "catalogue_line.h"

namespace sorvelin {

// What became of one catalogue line.
enum class LineOutcome {
  kConverted,       // its import line was appended
  kBarCheckFailed,  // its import line was appended, but its drive letter has no bar before it
  kNotConvertible,  // nothing was appended
};

// What an outside cataloguing program's import format supplies to a conversion: the name of
// its import file and how one catalogue line becomes one import line. Formats hold no state
// and show nothing, so that every import line depends on its own catalogue line alone.
class ImportFormat {
 public:
  virtual ~ImportFormat() = default;

  // Bare name of the import file, created in the working directory.
  virtual std::string_view fileName() const = 0;

  // Appends the import line for `line`, without a line end, to `out`, and says how it went; a
  // line without a first bar or a drive marker is kNotConvertible, with nothing appended.
  LineOutcome appendImportLine(const CatalogueLine& line, BufferedWriter& out) const {
    if (!line.hasBarAndDriveMarker()) return LineOutcome::kNotConvertible;
    return buildImportLine(line, out);
  }
  LineOutcome appendImportLine(const CatalogueLine& line, std::string& out) const {
    BufferedWriter buffer(out);
    return appendImportLine(line, buffer);
  }

 private:
  // As appendImportLine(), for a line that has a first bar and a drive marker.
  virtual LineOutcome buildImportLine(const CatalogueLine& line, BufferedWriter& out) const = 0;
};

}  // namespace sorvelin
