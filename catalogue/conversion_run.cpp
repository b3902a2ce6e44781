#include "conversion_run.h"

#include <cstdint>
#include <string>

#include "catalogue_walk.h"
#include "import_file.h"
#include "message_texts.h"

namespace sorvelin {

void runConversion(CatalogueList& list, MessageBox& messages, const ImportFormat& format) {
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
    const LineOutcome outcome = parseCatalogueLine(text, line)
                                    ? format.appendImportLine(line, importFile.pending())
                                    : LineOutcome::kNotConvertible;
    switch (outcome) {
      case LineOutcome::kNotConvertible:
        ++unconverted;
        return true;
      case LineOutcome::kBarCheckFailed:
        messages.plain(kBarCheckFailedText);
        break;
      case LineOutcome::kConverted:
        break;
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
