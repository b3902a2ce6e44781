/*
 * Replays output on growing lines with a row and column cursor, leaving the text still visible
 * after overwriting and clearing.
 */
#include "terminal_screen.h"

namespace sorvelin::testing {

std::vector<std::string> terminalScreen(std::string_view bytes, std::size_t columns) {
  constexpr std::string_view kClearToEnd = "\033[K";
  std::vector<std::string> lines(1);
  std::size_t row = 0;
  std::size_t column = 0;
  const auto down = [&] {
    if (++row == lines.size()) lines.emplace_back();
  };
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      down();
    } else if (bytes.substr(at).starts_with(kClearToEnd)) {
      if (lines[row].size() > column) lines[row].resize(column);
      // The loop's ++at steps over the last byte.
      at += kClearToEnd.size() - 1;
    } else {
      // The wrap waits for the next byte: with 3 columns, "abc\rx" gives "xbc", while "abcd" gives
      // "abc" and "d".
      if (column == columns) {
        down();
        column = 0;
      }
      std::string& line = lines[row];
      // After "ab\n" the column is still 2, so a "c" is stored after two spaces.
      if (line.size() < column) line.resize(column, ' ');
      if (line.size() == column) {
        line += c;
      } else {
        line[column] = c;
      }
      ++column;
    }
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace sorvelin::testing
