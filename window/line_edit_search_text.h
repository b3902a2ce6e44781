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

 private:
  const QLineEdit& edit_;
  CodePage page_;
};

}  // namespace sorvelin
