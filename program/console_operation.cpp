#include "console_operation.h"

#include <unistd.h>

#include <new>
#include <utility>

#include "catalogue_files.h"
#include "catalogue_name_key.h"
#include "console_message_box.h"
#include "conversion.h"
#include "diagnostic.h"
#include "exit_status.h"
#include "line_search.h"
#include "message_texts.h"
#include "missing_character_text.h"
#include "name_catalogue_list.h"
#include "output_result_list.h"
#include "quoted_name.h"
#include "terminal_progress.h"
#include "unconverted_list_output.h"

namespace sorvelin {

namespace {

// The search text of `line` in the catalogues' code page: the bytes given when that is the
// system's, so that any bytes can be sought; nullopt, with a warning that names the character,
// when a character has no encoding there.
std::optional<std::string> encodedSearchText(const CommandLine& line, const CodePage& page) {
  if (page.isSystem()) return line.searchText;
  const QString text =
      QString::fromLocal8Bit(line.searchText.data(), qsizetype(line.searchText.size()));
  std::optional<std::string> encoded = page.encode(text);
  if (!encoded) {
    if (const std::optional<char32_t> missing = page.firstMissingCharacter(text))
      printDiagnostic(missingCharacterText(*missing, page));
  }
  return encoded;
}

// What ran out of memory in the task of `line`, with the catalogue file being read when it is
// known (`reading`, else empty); the import file, if any, has been left as it was.
std::string outOfMemoryText(const CommandLine& line, const std::string& reading) {
  std::string text = "Out of memory while ";
  if (line.task == Task::kConvert) {
    text +=
        "converting the catalogues into " + quotedForTerminal(line.importFormat->format.fileName());
  } else {
    text += "searching the catalogues";
  }
  if (!reading.empty()) text += " (reading " + quotedForTerminal(reading) + ")";
  if (line.task == Task::kConvert) text += "; an earlier import file is left as it was";
  return text;
}

}  // namespace

int runConsoleTask(const CommandLine& line, const CodePage& page, const std::string& folder) {
  TerminalProgress progress(STDERR_FILENO, line.showProgress);
  ConsoleMessageBox messages(&progress);
  WalkOptions options;
  options.progress = progress.walkProgress();
  int outputError = 0;
  bool importFileWritten = false;
  try {
    // The same list as the window's.
    CatalogueFolder catalogues = listCatalogueFiles(".", caseFoldedNameKey);
    if (catalogues.errnum != 0) {
      // An empty list would convert to an empty import file, or search nothing, as a success.
      messages.error(cannotReadFolderText(messages.quotedName(folder), catalogues.errnum));
      messages.flush();
      return kExitFailure;
    }
    NameCatalogueList list(std::move(catalogues.names));
    switch (line.task) {
      case Task::kConvert: {
        std::optional<UnconvertedListOutput> listed;
        if (line.listUnconverted) {
          listed.emplace(STDOUT_FILENO, &progress);
          // The list is not to be read back as a catalogue file while it is written.
          options.output = listed->outputFile();
        }
        const WalkEnd end = runConversion(list, messages, line.importFormat->format, options,
                                          listed ? &*listed : nullptr);
        importFileWritten = end != WalkEnd::kFailed && end != WalkEnd::kCancelled;
        if (listed) outputError = listed->finish();
        break;
      }
      case Task::kSearch: {
        const SearchPattern pattern{encodedSearchText(line, page)};
        OutputResultList results(STDOUT_FILENO, &progress);
        runLineSearch(list, pattern, results, messages, options);
        outputError = results.finish();
        break;
      }
      default:
        return kExitFailure;
    }
  } catch (const std::bad_alloc&) {
    // What the operation held is given back by now, so that the message has room to be made.
    const std::string reading = options.progress ? options.progress->snapshot().fileName : "";
    progress.finish();
    messages.flush();
    printDiagnostic(outOfMemoryText(line, reading));
    return kExitFailure;
  }
  progress.finish();
  messages.flush();
  if (outputError == 0) outputError = messages.outputError();
  if (outputError != 0) printOutputError(outputError);

  // The import file took its name before the result line was written.
  if (importFileWritten && outputError != 0) return kExitResultUnwritten;
  if (messages.failed() || outputError != 0) return kExitFailure;
  return messages.warned() ? kExitCatalogueUnread : kExitOk;
}

}  // namespace sorvelin
