#pragma once

#include <optional>
#include <string>

#include "code_page.h"

namespace sorvelin {

// The code page the catalogues are read in, as the user chose it.
struct CodePageChoice {
  CodePage page = CodePage::system();       // the system's where the name cannot be used
  std::optional<std::string> unusableName;  // a name given or remembered that cannot be used
  CodePage::Refusal refusal = CodePage::Refusal::kUnknown;  // why unusableName cannot be used
  bool given = false;         // whether the name was given on the command line, not remembered
  std::string notRemembered;  // why a name given and used could not be remembered, or empty
};

// The code page named `given`, which is then remembered in the user's settings; without one,
// the code page remembered; else the system's. A name that cannot be used is neither used nor
// remembered.
CodePageChoice chooseCatalogueCodePage(const std::optional<std::string>& given);

// The warning for a choice with an unusable name, where the program goes on in the system's
// code page.
std::string unusableCodePageText(const CodePageChoice& choice);
// The error for a choice with an unusable name given on the command line, where the program
// ends before it reads anything.
std::string refusedCodePageText(const CodePageChoice& choice);
// The warning for a choice whose name could not be remembered.
std::string notRememberedText(const CodePageChoice& choice);

// What --codepage help prints: the common code page names, one a line, and the system's.
std::string codePageHelpText();

}  // namespace sorvelin
