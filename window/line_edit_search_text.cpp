#include "line_edit_search_text.h"

#include <QByteArray>
#include <QStringEncoder>

namespace sorvelin {

std::optional<std::string> LineEditSearchText::text() const {
  // Stateless: a high surrogate at the very end is an error, not a pair left to be finished.
  QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
  const QByteArray bytes = encoder.encode(edit_.text());
  if (encoder.hasError()) return std::nullopt;
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

}  // namespace sorvelin
