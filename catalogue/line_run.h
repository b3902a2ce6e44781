#pragma once

#include <cstring>
#include <string_view>

namespace sorvelin {

// Given `cr`, a CR before `end`, returns where the next line begins: after the CR, and after
// the LF when one follows it, as the two form one line end.
inline const char* afterLineEnd(const char* cr, const char* end) {
  const char* next = cr + 1;
  return next < end && *next == '\n' ? next + 1 : next;
}

// Calls `onLine(std::string_view line)` for every line of `run`, a run of whole lines as
// CatalogueReader::nextRun gives it, without the line ends. `onLine` returns false to stop;
// forEachLine then returns false too.
template <class OnLine>
bool forEachLine(std::string_view lineRun, OnLine&& onLine) {
  const char* p = lineRun.data();
  const char* const end = p + lineRun.size();
  while (p < end) {
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', end - p));
    const char* lineEnd = cr ? cr : end;
    if (!onLine(std::string_view(p, lineEnd - p))) return false;
    if (!cr) break;
    p = afterLineEnd(cr, end);
  }
  return true;
}

}  // namespace sorvelin
