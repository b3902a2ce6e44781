#pragma once

#include <cstring>
#include <string_view>

namespace sorvelin {

// Calls `onLine(std::string_view line)` for every line of `chunk`, a run of whole lines as
// CatalogueReader::nextChunk gives it, without the line ends. `onLine` returns false to stop;
// forEachLine then returns false too.
template <class OnLine>
bool forEachLine(std::string_view chunk, OnLine&& onLine) {
  const char* p = chunk.data();
  const char* const end = p + chunk.size();
  while (p < end) {
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', end - p));
    const char* lineEnd = cr ? cr : end;
    if (!onLine(std::string_view(p, lineEnd - p))) return false;
    if (!cr) break;
    p = cr + 1;
    if (p < end && *p == '\n') ++p;
  }
  return true;
}

}  // namespace sorvelin
