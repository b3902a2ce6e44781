#include "line_place.h"

#include "quoted_name.h"

namespace sorvelin {

std::string placedFileName(std::string_view fileName) {
  return hasUnshownCharacters(fileName) ? shellQuoted(fileName) : std::string(fileName);
}

std::string linePlace(std::string_view fileName, std::uint64_t lineNumber) {
  std::string place = placedFileName(fileName);
  place += ':';
  place += std::to_string(lineNumber);
  return place;
}

}  // namespace sorvelin
