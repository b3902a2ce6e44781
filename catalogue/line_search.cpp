#include "line_search.h"

#include <cstring>
#include <optional>
#include <string>

#include "line_chunk.h"
#include "line_scan_kernels.h"

namespace sorvelin {

void appendMatchingLines(std::string_view chunk, std::string_view text, ResultList& results) {
  if (text.empty()) {
    forEachLine(chunk, [&](std::string_view line) {
      if (!line.empty()) results.append(line);
      return true;
    });
    return;
  }
  // No line holds a CR, so such a text matches nothing.
  if (text.find('\r') != std::string_view::npos) return;

  // Search the whole run at once and cut out only the lines that hold a hit. A hit without a
  // CR lies within one CR-delimited stretch; it is no match only when it starts on the LF of
  // a CR LF, which is part of the line end.
  const char* p = chunk.data();  // always the start of a line
  const char* const end = p + chunk.size();
  while (p < end) {
    const char* const hit = findText(p, end, text);
    if (!hit) return;
    const char* lineBegin = p;
    if (const auto* cr = static_cast<const char*>(::memrchr(p, '\r', hit - p))) {
      lineBegin = afterLineEnd(cr, end);  // cr < hit, so lineBegin <= hit + 1
    }
    if (hit < lineBegin) {
      p = lineBegin;
      continue;
    }
    const char* const afterHit = hit + text.size();
    const auto* cr = static_cast<const char*>(std::memchr(afterHit, '\r', end - afterHit));
    const char* const lineEnd = cr ? cr : end;
    results.append(std::string_view(lineBegin, lineEnd - lineBegin));
    if (!cr) return;
    p = afterLineEnd(cr, end);
  }
}

WalkEnd runLineSearch(CatalogueList& list, const SearchText& searchText, ResultList& results,
                      MessageBox& messages, WalkOptions options) {
  list.select(-1);
  results.clear();
  const int startIndex = list.selectedIndex();
  const std::optional<std::string> text = searchText.text();

  options.output = results.outputFile();
  return walkCatalogueChunks(
      list, startIndex, messages,
      [&](std::string_view chunk, const ChunkOrigin&) {
        if (text) appendMatchingLines(chunk, *text, results);
        return true;
      },
      options);
}

}  // namespace sorvelin
