#include "conversion_run.h"

#include <cstdint>
#include <string>

#include "catalogue_walk.h"
#include "import_file.h"
#include "message_texts.h"

namespace sorvelin {

void runConversion(CatalogueList& list, MessageBox& messages, const ImportFormat& format,
                   std::size_t maxLineBytes) {
  list.select(-1);
  const int startIndex = list.selectedIndex();

  ImportFile importFile;
  int errnum = 0;
  if (!importFile.create(format.fileName(), errnum)) {
    messages.error(cannotWriteImportText(format.fileName(), errnum));
    return;
  }

  std::uint64_t unconverted = 0;
  std::uint64_t lineNumber = 0;  // within the file being walked
  const auto convertLine = [&](std::string_view text, std::string_view fileName) {
    ++lineNumber;
    CatalogueLine line;
    const LineOutcome outcome = parseCatalogueLine(text, line)
                                    ? format.appendImportLine(line, importFile.buffer())
                                    : LineOutcome::kNotConvertible;
    switch (outcome) {
      case LineOutcome::kNotConvertible:
        ++unconverted;
        return true;
      case LineOutcome::kBarCheckFailed:
        messages.plainAboutLine(fileName, lineNumber, kBarCheckFailedText);
        break;
      case LineOutcome::kConverted:
        break;
    }
    return importFile.endLine();
  };
  walkCatalogueChunks(
      list, startIndex, messages,
      [&](std::string_view chunk, const ChunkOrigin& origin) {
        if (origin.startsFile) lineNumber = 0;
        return forEachLine(
            chunk, [&](std::string_view text) { return convertLine(text, origin.fileName); });
      },
      maxLineBytes);

  if (!importFile.commit(errnum)) {
    messages.error(cannotWriteImportText(format.fileName(), errnum));
    return;
  }
  messages.information(conversionResultText(unconverted), kResultTitle);
}

}  // namespace sorvelin
