#pragma once

#include <functional>
#include <string_view>

#include "catalogue_list.h"
#include "catalogue_reader.h"
#include "line_chunk.h"
#include "message_box.h"

namespace sorvelin {

// Reads every catalogue file of `list`, from the entry after `startIndex` to the last, in list
// order. Each entry is selected, its file opened and handed to `readFile`, and the file closed
// again before the next entry is taken. `readFile` returns false to end the walk at once.
//
// A file that cannot be opened or read is reported as a warning naming it and the reason, and
// the walk goes on with the next entry. Returns false when `readFile` ended the walk.
bool walkCatalogueFiles(CatalogueList& list, int startIndex, MessageBox& messages,
                        const std::function<bool(CatalogueReader&)>& readFile);

// Hands every catalogue line, without its line end, to `onLine(std::string_view)` in walk
// order; `onLine` returns false to end the walk. Same selection and reporting as above.
template <class OnLine>
bool walkCatalogueLines(CatalogueList& list, int startIndex, MessageBox& messages,
                        OnLine&& onLine) {
  return walkCatalogueFiles(list, startIndex, messages, [&](CatalogueReader& reader) {
    std::string_view chunk;
    while (reader.nextChunk(chunk)) {
      if (!forEachLine(chunk, onLine)) return false;
    }
    return true;
  });
}

}  // namespace sorvelin
