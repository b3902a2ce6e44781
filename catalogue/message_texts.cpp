#include "message_texts.h"

#include "system_error.h"

namespace sorvelin {
namespace {

std::string fileProblemText(std::string_view what, std::string_view name, int errnum) {
  std::string text(what);
  text += " \"";
  text += name;
  text += "\": ";
  text += systemErrorText(errnum);
  return text;
}

}  // namespace

std::string conversionResultText(std::uint64_t unconverted) {
  return " " + std::to_string(unconverted) + " Entry not converted";
}

std::string cannotReadCatalogueText(std::string_view name, int errnum) {
  return fileProblemText("Cannot read catalogue file", name, errnum);
}

std::string cannotWriteImportText(std::string_view name, int errnum) {
  return fileProblemText("Cannot write import file", name, errnum);
}

}  // namespace sorvelin
