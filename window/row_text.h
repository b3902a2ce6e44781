#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

#include "code_page.h"

namespace sorvelin {

// Bytes of a row that are decoded to show it; a longer row shows only these, so that decoding
// and laying it out costs the same however long the row is.
inline constexpr std::size_t kShownRowBytes = 1024;

// `bytes` decoded from `page` (bytes that do not decode become replacement characters); a row
// longer than kShownRowBytes gives the whole characters of its first kShownRowBytes bytes
// followed by "…".
QString shownRowText(std::string_view bytes, const CodePage& page);

// The tool tip of `bytes`: shownRowText(), for a cut row followed by its length in bytes, such
// that a tool tip shows every character of it literally, blanks and line breaks kept: plain
// text, or escaped rich text where Qt would take the plain text for markup.
QString rowToolTip(std::string_view bytes, const CodePage& page);

}  // namespace sorvelin
