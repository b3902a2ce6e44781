#include "console_run.h"

#include <unistd.h>

#include <utility>

#include "catalogue_files.h"
#include "catalogue_name_key.h"
#include "console_message_box.h"
#include "conversion_run.h"
#include "diagnostic.h"
#include "exit_status.h"
#include "fixed_search_text.h"
#include "line_search.h"
#include "message_texts.h"
#include "missing_character_text.h"
#include "name_catalogue_list.h"
#include "output_result_list.h"
#include "terminal_progress.h"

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

}  // namespace

int runConsoleTask(const CommandLine& line, const CodePage& page, const std::string& folder) {
  // The same list as the window's.
  CatalogueFolder catalogues = listCatalogueFiles(".", caseFoldedNameKey);
  TerminalProgress progress(STDERR_FILENO, line.showProgress);
  ConsoleMessageBox messages(&progress);
  if (catalogues.errnum != 0) {
    // An empty list would convert to an empty import file, or search nothing, as a success.
    messages.error(cannotReadFolderText(messages.quotedName(folder), catalogues.errnum));
    messages.flush();
    return kExitFailure;
  }
  NameCatalogueList list(std::move(catalogues.names));
  WalkOptions options;
  options.progress = progress.walkProgress();
  int outputError = 0;
  switch (line.task) {
    case Task::kConvert:
      runConversion(list, messages, line.importFormat->format, options);
      break;
    case Task::kSearch: {
      const std::optional<std::string> text = encodedSearchText(line, page);
      OutputResultList results(STDOUT_FILENO, &progress);
      runLineSearch(list, FixedSearchText(text), results, messages, options);
      progress.finish();
      outputError = results.finish();
      break;
    }
    default:
      return kExitFailure;
  }
  progress.finish();
  messages.flush();
  if (outputError == 0) outputError = messages.outputError();
  if (outputError != 0) printOutputError(outputError);

  if (messages.failed() || outputError != 0) return kExitFailure;
  return messages.warned() ? kExitCatalogueUnread : kExitOk;
}

}  // namespace sorvelin
