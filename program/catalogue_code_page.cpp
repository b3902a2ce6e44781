/*
 * Picks the code page for reading catalogues and words the messages about that choice. The choice
 * step takes a name from the command line or the settings, has CodePage::named() test it, and
 * records the outcome in a CodePageChoice. The text functions read only that record, so they can
 * be called later, once the caller knows whether the program goes on.
 */
#include "catalogue_code_page.h"

#include "quoted_name.h"
#include "user_settings.h"

namespace sorvelin {
namespace {

const QString kCodePageKey = QStringLiteral("codepage");

constexpr std::string_view kHelpHint = " (--codepage help lists common ones)";

// What is wrong with the name of `choice`.
std::string unusableName(const CodePageChoice& choice) {
  const std::string name = choice.unusableName.value_or(std::string());
  if (choice.refusal == CodePage::Refusal::kNotAsciiCompatible)
    return "Code page " + quotedForTerminal(name) + " is not ASCII-compatible";
  return "Unknown code page " + quotedForTerminal(name);
}

}  // namespace

CodePageChoice chooseCatalogueCodePage(const std::optional<std::string>& given) {
  UserSettings settings;
  const QString name = given ? QString::fromLatin1(given->data(), qsizetype(given->size()))
                             : settings.value(kCodePageKey).toString();
  CodePageChoice choice;
  choice.given = given.has_value();
  // Only a missing or empty setting ends here without complaint; an empty name given on the
  // command line goes on to named(), which refuses it as unknown.
  if (name.isEmpty() && !given) return choice;
  if (const std::optional<CodePage> page = CodePage::named(name, choice.refusal)) {
    choice.page = *page;
    // Saved only after named() accepts it, so a refused name leaves the remembered one in place.
    if (given) {
      settings.setValue(kCodePageKey, name);
      choice.notRemembered = settings.save();
    }
  } else {
    // A given name is kept byte for byte, not taken back from its Latin-1 decoding, so the message
    // quotes what was typed.
    choice.unusableName = given ? *given : name.toStdString();
  }
  return choice;
}

std::string unusableCodePageText(const CodePageChoice& choice) {
  return unusableName(choice) + ": the catalogues are read in the system's code page" +
         std::string(kHelpHint);
}

std::string refusedCodePageText(const CodePageChoice& choice) {
  return unusableName(choice) + ": nothing was read" + std::string(kHelpHint);
}

std::string notRememberedText(const CodePageChoice& choice) {
  return "Code page \"" + choice.page.name().toStdString() +
         "\" is used for this run but not remembered: " + choice.notRemembered;
}

std::string codePageHelpText() {
  std::string text = "Code pages that catalogues are commonly written in:\n";
  for (const QString& name : CodePage::commonNames()) text += "  " + name.toStdString() + "\n";
  text +=
      "Any other name that iconv or ICU knows works too if the code page is ASCII-compatible\n"
      "(CR, LF, |, :, \\ and the ASCII letters are their own bytes, and no other character\n"
      "uses those bytes): not UTF-16, UTF-32, EBCDIC, ISO-2022, UTF-7, Shift_JIS or Big5.\n"
      "Without --codepage, the one given last is used, at first the system's (UTF-8).\n";
  return text;
}

}  // namespace sorvelin
