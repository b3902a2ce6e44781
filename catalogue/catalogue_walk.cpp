#include "catalogue_walk.h"

#include <string>

#include "messages.h"

namespace sorvelin {

bool walkCatalogueFiles(CatalogueList& list, int startIndex, MessageBox& messages,
                        const std::function<bool(CatalogueReader&)>& readFile) {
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
    if (!readFile(reader)) return false;
    if (reader.readError() != 0)
      messages.warning(cannotReadCatalogueText(name, reader.readError()));
  }
  return true;
}

}  // namespace sorvelin
