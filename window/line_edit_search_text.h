#pragma once

#include <QLineEdit>

#include "code_page.h"
#include "search_pattern.h"

namespace sorvelin {

// The search text as `edit` holds it, encoded in the catalogues' code page.
class LineEditSearchText {
 public:
  LineEditSearchText(const QLineEdit& edit, CodePage page) : edit_(edit), page_(std::move(page)) {}

  // What a search for the text looks for; without bytes when a character of the text has no
  // encoding, rather than with the "?" put in its place.
  SearchPattern pattern() const { return SearchPattern{page_.encode(edit_.text())}; }
  // The first character of the text that the code page cannot write; nullopt when pattern()
  // has the text.
  std::optional<char32_t> missingCharacter() const {
    return page_.firstMissingCharacter(edit_.text());
  }
  const CodePage& page() const { return page_; }

 private:
  const QLineEdit& edit_;
  CodePage page_;
};

}  // namespace sorvelin
