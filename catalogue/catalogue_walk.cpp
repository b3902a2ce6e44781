#include "catalogue_walk.h"

#include <string>

#include "message_texts.h"
#include "system_error.h"

namespace sorvelin {
namespace {

// The warning for a file whose reading stopped early.
std::string readProblemText(const std::string& name, const CatalogueReader& reader) {
  const std::string reason = reader.lineTooLong() ? lineTooLongText(reader.maxLineBytes())
                                                  : systemErrorText(reader.readError());
  return cannotReadCatalogueText(name, reader.linesHandedOut(), reason);
}

}  // namespace

bool walkCatalogueChunks(CatalogueList& list, int startIndex, MessageBox& messages,
                         const ChunkStep& onChunk, std::size_t maxLineBytes) {
  for (int index = startIndex + 1; index < list.count(); ++index) {
    list.select(index);
    const std::string name = list.selectedName();
    int errnum = 0;
    UniqueFd fd = CatalogueReader::open(name, errnum);
    if (!fd) {
      messages.warning(cannotReadCatalogueText(name, errnum));
      continue;
    }
    CatalogueReader reader(std::move(fd), CatalogueReader::kBlockSize, maxLineBytes);
    ChunkOrigin origin{name, true};
    std::string_view chunk;
    while (reader.nextChunk(chunk)) {
      if (!onChunk(chunk, origin)) return false;
      origin.startsFile = false;
    }
    if (reader.readError() != 0) messages.warning(readProblemText(name, reader));
  }
  return true;
}

}  // namespace sorvelin
