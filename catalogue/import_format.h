#pragma once

#include <string>
#include <string_view>

#include "catalogue_line.h"

namespace sorvelin {

// What an outside cataloguing program's import format supplies to a conversion: the name of
// its import file and how one catalogue line becomes one import line.
class ImportFormat {
 public:
  virtual ~ImportFormat() = default;

  // Bare name of the import file, created in the working directory.
  virtual std::string_view fileName() const = 0;
  // Appends the import line for `line`, without a line end, to `out`. Returns false and
  // appends nothing when the format cannot convert the line.
  virtual bool appendImportLine(const CatalogueLine& line, std::string& out) = 0;
};

}  // namespace sorvelin
