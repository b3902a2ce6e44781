#pragma once

#include <QLineEdit>

#include "search_text.h"

namespace sorvelin {

// The search text as `edit` holds it, encoded in the system's code page.
class LineEditSearchText : public SearchText {
 public:
  explicit LineEditSearchText(const QLineEdit& edit) : edit_(edit) {}

  // nullopt when a character of the text has no encoding, rather than the "?" put in its place.
  std::optional<std::string> text() const override;

 private:
  const QLineEdit& edit_;
};

}  // namespace sorvelin
