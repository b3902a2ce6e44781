#pragma once

#include <string_view>

#include "import_format.h"
#include "line_scan.h"

namespace sorvelin {

// Builds the import line of every line of `chunk` into `out` through `format`, in order, with
// the parts `scanner` finds, and after each line calls `afterLine(LineOutcome)`, which ends the
// line or not and returns false to stop; convertLines then returns false too.
template <class AfterLine>
bool convertLines(LineScanner& scanner, std::string_view chunk, const ImportFormat& format,
                  BufferedWriter& out, AfterLine&& afterLine) {
  return scanner.forEachLine(chunk, [&](const CatalogueLine& line) {
    return afterLine(format.appendImportLine(line, out));
  });
}

}  // namespace sorvelin
