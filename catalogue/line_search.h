#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "catalogue_list.h"
#include "catalogue_walk.h"
#include "line_run.h"
#include "line_scan_kernels.h"
#include "message_box.h"
#include "result_list.h"
#include "search_options.h"
#include "search_pattern.h"

namespace sorvelin {

// Empties `results`, then appends every catalogue line that holds `pattern` (as
// forEachMatchingLine() finds them), in walk order.
// A large file is read and searched in runs on `search.workers` threads, its lines
// appended in order on the calling thread all the same.
// A catalogue file that cannot be read, or holds a line longer than the options' maxLineBytes,
// is reported and searched up to there. For want of descriptors or memory the search ends
// there with an error; the lines found before stay in `results`, as they do when its progress
// is asked to stop. The file that `results` is written to is not searched but reported.
// Returns how the walk ended.
WalkEnd runLineSearch(CatalogueList& list, const SearchPattern& pattern, ResultList& results,
                      MessageBox& messages, WalkOptions options = {},
                      const SearchOptions& search = {});

// Calls `onMatch(std::string_view line)`, once each and in order, with every line of `run`
// (whole lines as CatalogueReader gives them) that holds `text`; an empty text is held by every
// non-empty line. Returns the number of line ends (CRs) in `run`, counted as it searches.
template <class OnMatch>
std::uint64_t forEachMatchingLine(std::string_view lineRun, std::string_view text,
                                  OnMatch&& onMatch) {
  const char* p = lineRun.data();  // always the start of a line
  const char* const end = p + lineRun.size();
  std::uint64_t lineEnds = 0;
  if (text.empty()) {
    while (p < end) {
      const auto* cr = static_cast<const char*>(std::memchr(p, '\r', end - p));
      const char* const lineEnd = cr ? cr : end;
      if (lineEnd > p) onMatch(std::string_view(p, lineEnd - p));
      if (!cr) break;
      ++lineEnds;
      p = afterLineEnd(cr, end);
    }
    return lineEnds;
  }
  // No line holds a CR, so such a text matches nothing.
  if (text.find('\r') != std::string_view::npos) return countLineEnds(p, end);

  // Search the whole run at once and cut out only the lines that hold a hit. A hit without a
  // CR lies within one CR-delimited stretch; it is no match only when it starts on the LF of
  // a CR LF, which is part of the line end. The CRs before each hit are counted by the search,
  // and the one that ends a matching line where it is found.
  while (p < end) {
    std::size_t before = 0;
    const char* const hit = findTextCounting(p, end, text, before);
    lineEnds += before;
    if (!hit) break;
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
    onMatch(std::string_view(lineBegin, lineEnd - lineBegin));
    if (!cr) break;
    ++lineEnds;
    p = afterLineEnd(cr, end);
  }
  return lineEnds;
}

// As above, for the lines that hold `pattern`: its bytes as one run, compared exactly; no line
// holds a pattern without bytes. This is where the pattern's options are read.
template <class OnMatch>
std::uint64_t forEachMatchingLine(std::string_view lineRun, const SearchPattern& pattern,
                                  OnMatch&& onMatch) {
  if (!pattern.bytes) return countLineEnds(lineRun.data(), lineRun.data() + lineRun.size());
  return forEachMatchingLine(lineRun, std::string_view(*pattern.bytes), onMatch);
}

// Appends to `results` what forEachMatchingLine() finds, and returns the line ends it counts.
inline std::uint64_t appendMatchingLines(std::string_view lineRun, std::string_view text,
                                         ResultList& results) {
  return forEachMatchingLine(lineRun, text, [&](std::string_view line) { results.append(line); });
}

}  // namespace sorvelin
