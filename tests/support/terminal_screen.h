#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvelin::testing {

// The lines a terminal `columns` wide shows once it has got `bytes`, as far as the program's
// output goes: printable bytes written at the cursor (a byte at the last column's right wraps
// to the next line), "\r" back to the start of the line, "\n" down a line, "\033[K" clearing
// from the cursor to the end of the line. Any other escape sequence is kept as it is, so that
// it shows up in a comparison. Empty lines at the end are left out.
std::vector<std::string> terminalScreen(std::string_view bytes, std::size_t columns);

}  // namespace sorvelin::testing
