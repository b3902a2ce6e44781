#pragma once

#include <cstdint>
#include <string_view>

#include "line_outcome.h"

namespace sorvelin {

// What a conversion tells, in walk order, of each catalogue line it gives no import line for
// and of each that fails the bar check.
class UnconvertedLines {
 public:
  virtual ~UnconvertedLines() = default;

  // Line `lineNumber` (from 1) of the catalogue file `fileName`, with the bytes `text` (held
  // only for the call), became `outcome` (never kConverted).
  virtual void add(std::string_view fileName, std::uint64_t lineNumber, LineOutcome outcome,
                   std::string_view text) = 0;
  // Every line has been told; the conversion reports its result next.
  virtual void allTold() {}
};

}  // namespace sorvelin
