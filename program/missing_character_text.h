#pragma once

#include <string>

#include "code_page.h"

namespace sorvelin {

// The warning for a search text that holds `character`, which `page` cannot write, so that no
// catalogue line can hold the text: names the character, its code point and the code page.
std::string missingCharacterText(char32_t character, const CodePage& page);

}  // namespace sorvelin
