#pragma once

#include <cstddef>
#include <string_view>

#include "catalogue_list.h"
#include "catalogue_walk.h"
#include "message_box.h"
#include "result_list.h"
#include "search_text.h"

namespace sorvelin {

// Empties `results`, then appends every catalogue line that holds the search text as one
// run of bytes, compared exactly, in walk order. An empty text matches every non-empty line.
// A catalogue file that cannot be read, or holds a line longer than the options' maxLineBytes,
// is reported and searched up to there. For want of descriptors or memory the search ends
// there with an error; the lines found before stay in `results`, as they do when its progress
// is asked to stop. The file that `results` is written to is not searched but reported.
// Returns how the walk ended.
WalkEnd runLineSearch(CatalogueList& list, const SearchText& searchText, ResultList& results,
                      MessageBox& messages, WalkOptions options = {});

// Appends to `results`, once each and in order, every line of `chunk` (whole lines as
// CatalogueReader gives them) that holds `text`; an empty text is held by every non-empty line.
void appendMatchingLines(std::string_view chunk, std::string_view text, ResultList& results);

}  // namespace sorvelin
