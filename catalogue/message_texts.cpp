/*
 * Puts together the texts of the program's messages. Those about a file or folder that failed go
 * through fileProblemText(), which gives them one shape; the overloads taking an errnum first turn
 * it into words. Callers that pass a QuotedName have settled how the name looks, while the import
 * file texts add double quotes themselves.
 */
#include "message_texts.h"

#include "system_error.h"

namespace sorvelin {
namespace {

// <what> <name><place>: <reason>
std::string fileProblemText(std::string_view what, const QuotedName& name, std::string_view place,
                            std::string_view reason) {
  // `place` brings its own leading blank, so an empty one puts the colon right after the name.
  std::string text(what);
  text += ' ';
  text += name.text;
  text += place;
  text += ": ";
  text += reason;
  return text;
}

}  // namespace

QuotedName doubleQuoted(std::string_view name) {
  QuotedName quoted;
  quoted.text.reserve(name.size() + 2);
  quoted.text += '"';
  quoted.text += name;
  quoted.text += '"';
  return quoted;
}

std::string conversionResultText(std::uint64_t unconverted) {
  return std::string(" ").append(std::to_string(unconverted)) + " Entry not converted";
}

std::string cannotReadCatalogueText(const QuotedName& name, int errnum) {
  // This value is the program's own and no errno, so it has to be caught before systemErrorText()
  // is asked for a reason.
  if (errnum == kLinkNotFollowed) {
    return cannotReadCatalogueText(name, 0,
                                   "Symbolic link not followed: it belongs to neither the user "
                                   "running the program nor the owner of what it points to");
  }
  return cannotReadCatalogueText(name, 0, systemErrorText(errnum));
}

std::string cannotReadCatalogueText(const QuotedName& name, std::uint64_t linesRead,
                                    std::string_view reason) {
  const std::string place = linesRead > 0 ? " after line " + std::to_string(linesRead) : "";
  return fileProblemText("Cannot read catalogue file", name, place, reason);
}

std::string lineTooLongText(std::uint64_t maxBytes) {
  return "Line longer than " + std::to_string(maxBytes) + " bytes";
}

std::string cannotWriteImportText(std::string_view name, int errnum) {
  return cannotWriteImportText(name, systemErrorText(errnum));
}

std::string cannotWriteImportText(std::string_view name, std::string_view reason) {
  return fileProblemText("Cannot write import file", doubleQuoted(name), "", reason);
}

std::string cannotWriteTemporaryFolderText(const QuotedName& folder, int errnum) {
  return fileProblemText("Cannot write to the temporary folder", folder, "",
                         systemErrorText(errnum));
}

std::string cannotFinishImportText(std::string_view name, int errnum) {
  // The addition comes after the reason, at the very end of the text.
  return cannotWriteImportText(name, errnum) + " (the file may be incomplete)";
}

std::string cannotReadFolderText(const QuotedName& name, int errnum) {
  return fileProblemText("Cannot read folder", name, "", systemErrorText(errnum));
}

}  // namespace sorvelin
