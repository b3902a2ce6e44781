#include "conversion_run.h"

#include <cstdint>
#include <string>

#include "converted_run.h"
#include "import_file.h"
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
  std::uint64_t linesBefore = 0;  // of the file being walked, before the run
  LineScanner scanner;
  ConvertedRun converted;
  const WalkEnd walked = walkCatalogueChunks(
      list, startIndex, messages,
      [&](std::string_view chunk, const ChunkOrigin& origin) {
        if (origin.startsFile) linesBefore = 0;
        converted.clear();
        format.convertRun(chunk, scanner, converted);
        if (!importFile.append(converted)) return false;
        for (const std::uint64_t line : converted.barCheckFailed)
          messages.plainAboutLine(origin.fileName, linesBefore + line, kBarCheckFailedText);
        unconverted += converted.unconverted;
        linesBefore += converted.lines;
        return true;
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
