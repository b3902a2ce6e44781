#include "operation.h"

#include "cdcat_format.h"
#include "conversion_run.h"
#include "disclib_format.h"
#include "line_search.h"

namespace sorvelin::testing {

Outcome runOperation(Operation operation, std::vector<std::string> names,
                     const std::string& searchText, std::size_t maxLineBytes) {
  CallLog log;
  FakeCatalogueList list(std::move(names), log);
  RecordingMessageBox messages(log);
  Outcome outcome;
  switch (operation) {
    case Operation::kCdCat: {
      const CdCatFormat format;
      runConversion(list, messages, format, maxLineBytes);
      break;
    }
    case Operation::kDisclib: {
      const DisclibFormat format;
      runConversion(list, messages, format, maxLineBytes);
      break;
    }
    case Operation::kSearch: {
      FakeSearchText text(searchText, log);
      FakeResultList results(log);
      runLineSearch(list, text, results, messages, maxLineBytes);
      outcome.results = std::move(results.lines);
      break;
    }
  }
  outcome.messages = std::move(messages.shown);
  outcome.selectedAfter = list.selected();
  return outcome;
}

const char* operationName(Operation operation) {
  switch (operation) {
    case Operation::kCdCat:
      return "CdCat conversion";
    case Operation::kDisclib:
      return "Disclib conversion";
    case Operation::kSearch:
      return "line search";
  }
  return "?";
}

std::string importFileName(Operation operation) {
  switch (operation) {
    case Operation::kCdCat:
      return "import_cdcat.txt";
    case Operation::kDisclib:
      return "import_disclib.txt";
    case Operation::kSearch:
      break;
  }
  return "";
}

Message resultMessage(std::string_view count) {
  return {"information", " " + std::string(count) + " Entry not converted", "Log"};
}

}  // namespace sorvelin::testing
