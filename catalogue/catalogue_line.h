#pragma once

#include <cstddef>
#include <string_view>

namespace sorvelin {

// The parts of a catalogue line that both import formats build on. Indexes count bytes from 0.
struct CatalogueLine {
  std::string_view text;
  std::size_t firstBar = 0;     // index of the first '|'
  std::size_t driveMarker = 0;  // index of the colon of the first ":\"

  // The text before the first bar.
  std::string_view firstField() const { return text.substr(0, firstBar); }
};

// Finds the first bar and the drive marker of `text`. Returns false, leaving `line` unusable,
// when the line holds no '|' or no ":\"; such a line cannot be converted.
inline bool parseCatalogueLine(std::string_view text, CatalogueLine& line) {
  line.text = text;
  line.firstBar = text.find('|');
  line.driveMarker = text.find(":\\");
  return line.firstBar != std::string_view::npos && line.driveMarker != std::string_view::npos;
}

}  // namespace sorvelin
