#include "catalogue_name_key.h"

#include <QString>

namespace sorvelin {

std::string caseFoldedNameKey(const std::string& name) {
  // Most names are ASCII, whose case folding is A to Z made small: the same key without the
  // round trip through QString, which a folder of many thousand catalogues pays for each.
  std::string key(2 * name.size(), '\0');
  std::size_t at = 0;
  for (const char byte : name) {
    if (static_cast<unsigned char>(byte) >= 0x80) break;
    key[2 * at + 1] = byte >= 'A' && byte <= 'Z' ? char(byte - 'A' + 'a') : byte;
    ++at;
  }
  if (at == name.size()) return key;

  const QString folded = QString::fromLocal8Bit(name.data(), qsizetype(name.size())).toCaseFolded();
  key.clear();
  key.reserve(2 * std::size_t(folded.size()));
  for (const QChar c : folded) {
    key += char(c.unicode() >> 8);
    key += char(c.unicode() & 0xff);
  }
  return key;
}

}  // namespace sorvelin
