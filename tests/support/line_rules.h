#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_line.h"
#include "line_run.h"

// The line rules written as plainly as they are stated, as references for the real code.
namespace sorvelin::testing {

// Cuts `bytes` into catalogue lines, written straight from the line rules: a line ends at CR LF
// or at a CR that no LF follows, an LF alone is an ordinary character, text after the last line
// end is a line, and a final line end adds no empty line.
inline std::vector<std::string> referenceLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool lineOpen = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      lines.push_back(line);
      line.clear();
      lineOpen = false;
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += bytes[i];
      lineOpen = true;
    }
  }
  if (lineOpen) lines.push_back(line);
  return lines;
}

// Position, counted from 1, of the first `text` in `s` at or after position `start`; 0 when
// there is none or `start` lies past the end of `s`. An empty text is found at `start`.
inline std::size_t findFrom(std::string_view s, std::size_t start, std::string_view text) {
  if (start < 1 || start > s.size()) return 0;
  for (std::size_t pos = start; pos + text.size() <= s.size() + 1; ++pos) {
    if (s.substr(pos - 1, text.size()) == text) return pos;
  }
  return 0;
}

// True when `line` holds `text`; an empty text is held by every non-empty line.
inline bool lineContains(std::string_view line, std::string_view text) {
  if (line.empty()) return false;
  return line.find(text) != std::string_view::npos;
}

// The lines of `bytes` that hold `text`, in order: what a search of them lists.
inline std::vector<std::string> referenceMatches(std::string_view bytes, std::string_view text) {
  std::vector<std::string> matches;
  for (std::string& line : referenceLines(bytes))
    if (lineContains(line, text)) matches.push_back(std::move(line));
  return matches;
}

// The lines of `run` with their parts, as parseCatalogueLine finds them line by line.
inline std::vector<CatalogueLine> parsedLines(std::string_view lineRun) {
  std::vector<CatalogueLine> lines;
  forEachLine(lineRun, [&](std::string_view text) {
    parseCatalogueLine(text, lines.emplace_back());
    return true;
  });
  return lines;
}

}  // namespace sorvelin::testing
