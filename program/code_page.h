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
  // Why a name gives no code page.
  enum class Refusal {
    kUnknown,             // no converter knows it
    kNotAsciiCompatible,  // CR, LF, '|', ':', '\\' or an ASCII letter is not that one byte there
  };

  // The system's code page, that of the locale.
  static CodePage system();
  // The code page of that name; nullopt, with `refusal` set, when no converter knows it or the
  // line rules cannot work in it (UTF-16, UTF-32, EBCDIC, ISO-2022, UTF-7...).
  static std::optional<CodePage> named(const QString& name, Refusal& refusal);
  static std::optional<CodePage> named(const QString& name);
  // Names of the code pages that catalogues are commonly written in, for a user to choose from;
  // only names that named() takes.
  static QStringList commonNames();

  // The name as the converter knows it, e.g. "IBM850" for "cp850"; empty for the system's.
  QString name() const;
  bool isSystem() const { return name_.isEmpty(); }

  // `bytes` decoded; bytes that do not decode become replacement characters.
  QString decode(std::string_view bytes) const;
  // The whole characters of the first `length` bytes of `bytes` (at most all of them): a
  // character that the cut splits is left out rather than shown as a replacement character.
  QString decodePrefix(std::string_view bytes, std::size_t length) const;
  // `text` encoded; nullopt when one of its characters has no encoding in this code page (a
  // converter's stand-in such as "?" never takes its place).
  std::optional<std::string> encode(const QString& text) const;
  // The first character of `text` (a surrogate pair as one) that has no encoding in this code
  // page; nullopt when encode(text) succeeds.
  std::optional<char32_t> firstMissingCharacter(const QString& text) const;

 private:
  explicit CodePage(QByteArray name) : name_(std::move(name)) {}

  QByteArray name_;  // as the converter knows it; empty for the system's
};

}  // namespace sorvelin
