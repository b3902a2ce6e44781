#pragma once

#include <optional>
#include <string>

namespace sorvelin {

// The text the user typed to search for.
class SearchText {
 public:
  virtual ~SearchText() = default;

  // The whole text as bytes of the system's code page; nullopt when it holds a character
  // the code page cannot represent, since such a text can occur in no catalogue line.
  virtual std::optional<std::string> text() const = 0;
};

}  // namespace sorvelin
