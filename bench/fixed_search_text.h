#pragma once

#include <optional>
#include <string>

#include "search_text.h"

namespace sorvelin::bench {

// A search text given on the command line instead of typed into the window.
class FixedSearchText : public SearchText {
 public:
  explicit FixedSearchText(std::string text) : text_(std::move(text)) {}
  std::optional<std::string> text() const override { return text_; }

 private:
  std::string text_;
};

}  // namespace sorvelin::bench
