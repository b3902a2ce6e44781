#pragma once

#include <string>
#include <string_view>

#include "repeated.h"

namespace sorvelin::testing {

// An earlier import file with bytes that a text round trip would change.
inline const std::string kEarlierImport("earlier import\r\n\0\xff\n", 19);

// `count` catalogue lines that both formats convert, 44 bytes each.
inline std::string convertibleLines(int count) {
  return repeated("disc|label|C:\\some\\path\\file.ext|123|date\r\n", count);
}
// What CdCat and Disclib make of convertibleLines(count).
inline std::string convertedCdCatLines(int count) {
  return repeated("disc\\some\\path\\file.extlabel;0;Jun 15 13:37 2005\r\n", count);
}
inline std::string convertedDisclibLines(int count) {
  return repeated("\"disc\"|label|\\some\\path\\file.ext|123|date\r\n", count);
}

}  // namespace sorvelin::testing
