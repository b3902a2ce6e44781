#include "conversion_run.h"

#include <cstdint>
#include <string>

#include "import_file.h"
#include "line_scan_conversion.h"
#include "message_texts.h"

namespace sorvelin {

WalkEnd runConversion(CatalogueList& list, MessageBox& messages, const ImportFormat& format,
                      const WalkOptions& options) {
  list.select(-1);
  const int startIndex = list.selectedIndex();

  ImportFile importFile;
  int errnum = 0;
  if (!importFile.create(format.fileName(), errnum)) {
    messages.error(cannotWriteImportText(format.fileName(), errnum));
    return WalkEnd::kFailed;
  }

  std::uint64_t unconverted = 0;
  std::uint64_t lineNumber = 0;  // within the file being walked
  LineScanner scanner;
  const WalkEnd walked = walkCatalogueChunks(
      list, startIndex, messages,
      [&](std::string_view chunk, const ChunkOrigin& origin) {
        if (origin.startsFile) lineNumber = 0;
        return convertLines(scanner, chunk, format, importFile.buffer(), [&](LineOutcome outcome) {
          ++lineNumber;
          switch (outcome) {
            case LineOutcome::kNotConvertible:
              ++unconverted;
              return true;
            case LineOutcome::kBarCheckFailed:
              messages.plainAboutLine(origin.fileName, lineNumber, kBarCheckFailedText);
              break;
            case LineOutcome::kConverted:
              break;
          }
          return importFile.endLine();
        });
      },
      options);
  // Failures are reported; the earlier import file stays, and so it does after a cancel.
  if (walked == WalkEnd::kFailed || walked == WalkEnd::kCancelled) return walked;

  if (!importFile.commit(errnum)) {
    messages.error(importFile.leftIncomplete() ? cannotFinishImportText(format.fileName(), errnum)
                                               : cannotWriteImportText(format.fileName(), errnum));
    return WalkEnd::kFailed;
  }
  messages.information(conversionResultText(unconverted), kResultTitle);
  return walked;
}

}  // namespace sorvelin
