/*
 * Words the warning for a search character that the code page lacks.
 */
#include "missing_character_text.h"

#include <cstdio>

#include "quoted_name.h"

namespace sorvelin {

std::string missingCharacterText(char32_t character, const CodePage& page) {
  char codePoint[16];
  // Pads to at least four hex digits, as in U+0416; even eight digits, the most 32 bits need, fit
  // the buffer.
  std::snprintf(codePoint, sizeof codePoint, "U+%04X", unsigned(character));
  const std::string shown = QString::fromUcs4(&character, 1).toLocal8Bit().toStdString();
  const std::string pageName = page.isSystem() ? std::string("the system's code page")
                                               : "code page " + page.name().toStdString();
  return quotedForTerminal(shown) + " (" + codePoint + ") in the search text is not in " +
         pageName + ": no catalogue line can hold it, so nothing is found";
}

}  // namespace sorvelin
