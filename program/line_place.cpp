/*
 * Joins the name, a colon and the decimal number: a.sorv and 12 give "a.sorv:12".
 */
#include "line_place.h"

#include "quoted_name.h"

namespace sorvelin {

std::string linePlace(std::string_view fileName, std::uint64_t lineNumber) {
  std::string place = shellQuotedIfUnshown(fileName);
  place += ':';
  place += std::to_string(lineNumber);
  return place;
}

}  // namespace sorvelin
