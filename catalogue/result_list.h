#pragma once

#include <optional>
#include <string_view>

#include "file_identity.h"

namespace sorvelin {

// The list that receives the lines a search finds, in the order they are appended.
class ResultList {
 public:
  virtual ~ResultList() = default;

  virtual void clear() = 0;
  // Appends a copy of `line` as the last entry.
  virtual void append(std::string_view line) = 0;
  // The file the lines are written to, when they go to one, so that a search does not read what
  // it writes; none by default.
  virtual std::optional<FileIdentity> outputFile() const { return std::nullopt; }
};

}  // namespace sorvelin
