#include "catalogue_name_key.h"

#include <QString>

namespace sorvelin {

std::string caseFoldedNameKey(const std::string& name) {
  const QString folded = QString::fromLocal8Bit(name.data(), qsizetype(name.size())).toCaseFolded();
  std::string key;
  key.reserve(2 * std::size_t(folded.size()));
  for (const QChar c : folded) {
    key += char(c.unicode() >> 8);
    key += char(c.unicode() & 0xff);
  }
  return key;
}

}  // namespace sorvelin
