#pragma once

#include <optional>
#include <string>

#include "code_page.h"

namespace sorvelin {

// The code page the catalogues are read in, as the user chose it.
struct CodePageChoice {
  CodePage page = CodePage::system();      // the system's where the name is unknown
  std::optional<std::string> unknownName;  // a name given or remembered that is unknown
};

// The code page named `given`, which is then remembered in the user's settings; without one,
// the code page remembered; else the system's. An unknown name is neither used nor remembered.
CodePageChoice chooseCatalogueCodePage(const std::optional<std::string>& given);

// The warning for a code page name that no converter knows.
std::string unknownCodePageText(const std::string& name);

// What --codepage help prints: the common code page names, one a line, and the system's.
std::string codePageHelpText();

}  // namespace sorvelin
