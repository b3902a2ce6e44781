#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>

namespace sorvelin {

// The code page that catalogue text is written in, as named to iconv or ICU ("windows-1252",
// "cp850", "utf-8"...), or the system's. Converts between its bytes and the window's text.
class CodePage {
 public:
  // The system's code page, that of the locale.
  static CodePage system();
  // The code page of that name; nullopt when no converter knows it.
  static std::optional<CodePage> named(const QString& name);
  // Names of the code pages that catalogues are commonly written in, for a user to choose from.
  static QStringList commonNames();

  // The name as the converter knows it, e.g. "IBM850" for "cp850"; empty for the system's.
  QString name() const;
  bool isSystem() const { return name_.isEmpty(); }

  // `bytes` decoded; bytes that do not decode become replacement characters.
  QString decode(std::string_view bytes) const;
  // The whole characters of the first `length` bytes of `bytes` (at most all of them): a
  // character that the cut splits is left out rather than shown as a replacement character.
  QString decodePrefix(std::string_view bytes, std::size_t length) const;
  // `text` encoded; nullopt when one of its characters has no encoding in this code page.
  std::optional<std::string> encode(const QString& text) const;

 private:
  explicit CodePage(QByteArray name) : name_(std::move(name)) {}

  QByteArray name_;  // as the converter knows it; empty for the system's
};

}  // namespace sorvelin
