#pragma once

#include <optional>
#include <string>

namespace sorvelin {

// What a search looks for: today a run of bytes, compared exactly. An option of the search
// (a comparison that ignores case, say) is a field here, read by the search's kernel
// (forEachMatchingLine in line_search.h), so that its callers only fill it in.
struct SearchPattern {
  // The text as bytes of the catalogues' code page; nullopt for a text that can occur in no
  // catalogue line, such as one holding a character the code page cannot represent.
  std::optional<std::string> bytes;
};

}  // namespace sorvelin
