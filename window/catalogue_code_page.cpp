/*
 * Settles which code page the catalogues are read in: a name given by the caller comes before the
 * one stored in the settings, and a name that fails is handed back for the warning to quote.
 */
#include "catalogue_code_page.h"

#include "user_settings.h"

namespace sorvelin {
namespace {

const QString kCodePageKey = QStringLiteral("codepage");

}  // namespace

CodePageChoice chooseCatalogueCodePage(const std::optional<std::string>& given) {
  UserSettings settings;
  const QString name = given ? QString::fromLatin1(given->data(), qsizetype(given->size()))
                             : settings.value(kCodePageKey).toString();
  CodePageChoice choice;
  // Nothing given and nothing stored is no error. A given empty name goes on, since
  // CodePage::named() refuses it and it is then reported as unknown.
  if (name.isEmpty() && !given) return choice;
  if (const std::optional<CodePage> page = CodePage::named(name)) {
    choice.page = *page;
    // Stored as it was given, such as "cp850", not as the converter's "IBM850".
    if (given) settings.setValue(kCodePageKey, name);
  } else {
    choice.unknownName = name.toStdString();
  }
  return choice;
}

std::string unknownCodePageText(const std::string& name) {
  return "Unknown code page \"" + name +
         "\": the catalogues are read in the system's code page (--codepage help lists "
         "common ones)";
}

std::string codePageHelpText() {
  std::string text = "Code pages that catalogues are commonly written in:\n";
  for (const QString& name : CodePage::commonNames()) text += "  " + name.toStdString() + "\n";
  text +=
      "Any other name that iconv or ICU knows works too. Without --codepage, the one given\n"
      "last is used, at first the system's (UTF-8).\n";
  return text;
}

}  // namespace sorvelin
