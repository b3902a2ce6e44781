#pragma once

#include <cstdint>
#include <span>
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
  // The lines `lines` of a run of the catalogue file `fileName`, numbered within the run, the
  // run's first line being line `linesBefore` + 1 of the file; by default each through add().
  virtual void addRun(std::string_view fileName, std::uint64_t linesBefore,
                      std::span<const ListedLine> lines) {
    for (const ListedLine& listed : lines)
      add(fileName, linesBefore + listed.line, listed.outcome, listed.text);
  }
  // Every line has been told; the conversion reports its result next.
  virtual void allTold() {}
};

}  // namespace sorvelin
