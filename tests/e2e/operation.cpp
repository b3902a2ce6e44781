/*
 * Runs a conversion or the line search against fakes and gathers what these recorded into an
 * Outcome. The lookup of the option in the table of import formats decides which: a row found
 * means a conversion and supplies its format and names, null means the search. Both runOperation
 * overloads end in run(), which builds new fakes for each call, so no messages or results carry
 * over to the next one.
 */
#include "operation.h"

#include "conversion.h"
#include "import_formats.h"
#include "line_search.h"

namespace sorvelin::testing {
namespace {

// The import format of a conversion, as the program's table of formats has it; null for the
// search.
const ImportFormatEntry* importFormatOf(Operation operation) {
  return findImportFormat(operation.option);
}

Outcome run(Operation operation, std::vector<std::string> names, const std::string& searchText,
            std::size_t maxLineBytes, const ConversionOptions& conversion) {
  // Declared first because all the fakes are given this one log, and it must outlive them.
  CallLog log;
  FakeCatalogueList list(std::move(names), log);
  RecordingMessageBox messages(log);
  Outcome outcome;
  WalkOptions options;
  options.maxLineBytes = maxLineBytes;
  if (const ImportFormatEntry* format = importFormatOf(operation)) {
    runConversion(list, messages, format->format, options, nullptr, conversion);
  } else {
    FakeResultList results(log);
    runLineSearch(list, SearchPattern{searchText}, results, messages, options);
    outcome.results = std::move(results.lines);
  }
  outcome.messages = std::move(messages.shown);
  outcome.selectedAfter = list.selected();
  return outcome;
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
  return run(operation, std::move(names), searchText, maxLineBytes, {});
}

// The type of the third argument picks this overload. For the search `temporary` has no effect,
// since run() hands the conversion options to runConversion alone.
Outcome runOperation(Operation operation, std::vector<std::string> names, TemporaryFile temporary) {
  ConversionOptions conversion;
  conversion.temporary = temporary;
  return run(operation, std::move(names), "", machineMaxLineBytes(), conversion);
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
