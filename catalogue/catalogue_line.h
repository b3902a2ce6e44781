#pragma once

#include <cstddef>
#include <string_view>

namespace sorvelin {

// The parts of a catalogue line that both import formats build on. Indexes count bytes from 0;
// a part the line lacks is npos.
struct CatalogueLine {
  static constexpr std::size_t npos = std::string_view::npos;

  std::string_view text;
  std::size_t firstBar = npos;     // index of the first '|'
  std::size_t driveMarker = npos;  // index of the colon of the first ":\"
  std::size_t secondBar = npos;    // index of the first '|' after the first bar
  std::size_t pathEnd = npos;      // index of the first '|' after the drive marker's colon

  // Whether the line has a first bar and a drive marker; a line without cannot be converted.
  bool hasBarAndDriveMarker() const { return firstBar != npos && driveMarker != npos; }

  // The text before the first bar.
  std::string_view firstField() const { return text.substr(0, firstBar); }

  bool operator==(const CatalogueLine&) const = default;
};

// Finds the parts of `text`, one find() each, and returns line.hasBarAndDriveMarker(). This is
// what every part means; LineScanner finds the same parts faster.
inline bool parseCatalogueLine(std::string_view text, CatalogueLine& line) {
  constexpr std::size_t npos = CatalogueLine::npos;
  line.text = text;
  line.firstBar = text.find('|');
  line.driveMarker = text.find(":\\");
  line.secondBar = line.firstBar == npos ? npos : text.find('|', line.firstBar + 1);
  line.pathEnd = line.driveMarker == npos ? npos : text.find('|', line.driveMarker + 1);
  return line.hasBarAndDriveMarker();
}

}  // namespace sorvelin
