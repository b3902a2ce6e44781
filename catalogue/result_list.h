#pragma once

#include <string_view>

namespace sorvelin {

// The list that receives the lines a search finds, in the order they are appended.
class ResultList {
 public:
  virtual ~ResultList() = default;

  virtual void clear() = 0;
  // Appends a copy of `line` as the last entry.
  virtual void append(std::string_view line) = 0;
};

}  // namespace sorvelin
