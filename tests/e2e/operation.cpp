#include "operation.h"

#include "conversion_run.h"
#include "import_formats.h"
#include "line_search.h"

namespace sorvelin::testing {
namespace {

// The import format of a conversion, as the program's table of formats has it; null for the
// search.
const ImportFormatEntry* importFormatOf(Operation operation) {
  return findImportFormat(operation.option);
}

}  // namespace

std::vector<Operation> allOperations() {
  std::vector<Operation> operations;
  for (const ImportFormatEntry& format : importFormats()) operations.push_back({format.optionName});
  operations.push_back(Operation::kSearch);
  return operations;
}

Outcome runOperation(Operation operation, std::vector<std::string> names,
                     const std::string& searchText, std::size_t maxLineBytes) {
  CallLog log;
  FakeCatalogueList list(std::move(names), log);
  RecordingMessageBox messages(log);
  Outcome outcome;
  WalkOptions options;
  options.maxLineBytes = maxLineBytes;
  if (const ImportFormatEntry* format = importFormatOf(operation)) {
    runConversion(list, messages, format->format, options);
  } else {
    FakeSearchText text(searchText, log);
    FakeResultList results(log);
    runLineSearch(list, text, results, messages, options);
    outcome.results = std::move(results.lines);
  }
  outcome.messages = std::move(messages.shown);
  outcome.selectedAfter = list.selected();
  return outcome;
}

std::string operationName(Operation operation) {
  const ImportFormatEntry* format = importFormatOf(operation);
  return format ? std::string(format->name) + " conversion" : "line search";
}

std::string importFileName(Operation operation) {
  const ImportFormatEntry* format = importFormatOf(operation);
  return format ? std::string(format->fileName()) : "";
}

}  // namespace sorvelin::testing
