#include "catalogue_walk.h"

#include <string>

#include "catalogue_reader.h"
#include "message_texts.h"

namespace sorvelin {

bool walkCatalogueChunks(CatalogueList& list, int startIndex, MessageBox& messages,
                         const std::function<bool(std::string_view chunk)>& onChunk) {
  for (int index = startIndex + 1; index < list.count(); ++index) {
    list.select(index);
    const std::string name = list.selectedName();
    int errnum = 0;
    UniqueFd fd = CatalogueReader::open(name, errnum);
    if (!fd) {
      messages.warning(cannotReadCatalogueText(name, errnum));
      continue;
    }
    CatalogueReader reader(std::move(fd));
    std::string_view chunk;
    while (reader.nextChunk(chunk)) {
      if (!onChunk(chunk)) return false;
    }
    if (reader.readError() != 0)
      messages.warning(cannotReadCatalogueText(name, reader.readError()));
  }
  return true;
}

}  // namespace sorvelin
