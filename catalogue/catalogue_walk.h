#pragma once

#include <functional>
#include <string_view>

#include "catalogue_list.h"
#include "line_chunk.h"
#include "message_box.h"

namespace sorvelin {

// Reads every catalogue file of `list`, from the entry after `startIndex` to the last, in list
// order, reading the count anew on every pass. Each entry is selected, its file opened and
// handed to `onChunk(std::string_view)` as runs of whole lines (as CatalogueReader::nextChunk
// gives them), and the file closed again before the next entry is taken. `onChunk` returns
// false to end the walk at once.
//
// A file that cannot be opened or read is reported as a warning naming it and the reason, and
// the walk goes on with the next entry. Returns false when `onChunk` ended the walk.
bool walkCatalogueChunks(CatalogueList& list, int startIndex, MessageBox& messages,
                         const std::function<bool(std::string_view chunk)>& onChunk);

// Hands every catalogue line, without its line end, to `onLine(std::string_view)` in walk
// order; `onLine` returns false to end the walk. Same selection and reporting as above.
template <class OnLine>
bool walkCatalogueLines(CatalogueList& list, int startIndex, MessageBox& messages,
                        OnLine&& onLine) {
  return walkCatalogueChunks(list, startIndex, messages,
                             [&](std::string_view chunk) { return forEachLine(chunk, onLine); });
}

}  // namespace sorvelin
