#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvelin {

// Where a catalogue line is, as the lines on the terminal say it: "<file>:<line>", the line
// numbered from 1 and the name shell-quoted when it holds what a terminal would not show as
// itself (see shellQuotedIfUnshown), so that it can neither pass for another line nor reach
// the terminal as an escape sequence.
std::string linePlace(std::string_view fileName, std::uint64_t lineNumber);

}  // namespace sorvelin
