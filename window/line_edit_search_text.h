#pragma once

#include <QLineEdit>

#include "code_page.h"
#include "search_text.h"

namespace sorvelin {

// The search text as `edit` holds it, encoded in the catalogues' code page.
class LineEditSearchText : public SearchText {
 public:
  LineEditSearchText(const QLineEdit& edit, CodePage page) : edit_(edit), page_(std::move(page)) {}

  // nullopt when a character of the text has no encoding, rather than the "?" put in its place.
  std::optional<std::string> text() const override { return page_.encode(edit_.text()); }
  // The first character of the text that the code page cannot write; nullopt when text() has
  // the text.
  std::optional<char32_t> missingCharacter() const {
    return page_.firstMissingCharacter(edit_.text());
  }
  const CodePage& page() const { return page_; }

 private:
  const QLineEdit& edit_;
  CodePage page_;
};

}  // namespace sorvelin
