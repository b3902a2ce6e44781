#include "conversion_run.h"

#include <cstdint>
#include <string>

#include "catalogue_walk.h"
#include "import_file.h"
#include "messages.h"

namespace sorvelin {

void runConversion(CatalogueList& list, MessageBox& messages, ImportFormat& format) {
  list.select(-1);
  const int startIndex = list.selectedIndex();

  ImportFile importFile;
  int errnum = 0;
  if (!importFile.create(format.fileName(), errnum)) {
    messages.error(cannotWriteImportText(format.fileName(), errnum));
    return;
  }

  std::uint64_t unconverted = 0;
  walkCatalogueLines(list, startIndex, messages, [&](std::string_view text) {
    CatalogueLine line;
    if (!parseCatalogueLine(text, line) || !format.appendImportLine(line, importFile.pending())) {
      ++unconverted;
      return true;
    }
    return importFile.endLine();
  });

  if (!importFile.commit(errnum)) {
    messages.error(cannotWriteImportText(format.fileName(), errnum));
    return;
  }
  messages.information(conversionResultText(unconverted), kResultTitle);
}

}  // namespace sorvelin
