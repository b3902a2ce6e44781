#pragma once

#include <optional>
#include <string>

#include "search_text.h"

namespace sorvelin {

// A search text given as bytes, such as on the command line, rather than typed into the window.
class FixedSearchText : public SearchText {
 public:
  // nullopt for a text that can occur in no catalogue line.
  explicit FixedSearchText(std::optional<std::string> text) : text_(std::move(text)) {}

  std::optional<std::string> text() const override { return text_; }

 private:
  std::optional<std::string> text_;
};

}  // namespace sorvelin
