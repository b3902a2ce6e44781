// The block search over a run of lines finds exactly the lines that the line predicate holds
// for, in order; every hit holds the text; the lines and the predicate agree with versions
// written straight from the line rules and the 1-based find; and the SIMD find stops at the
// first place the text starts; and the search in runs read by position on worker threads finds
// the same lines, and counts the same line ends, as the search on one thread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_opener.h"
#include "fakes.h"
#include "fuzz_check.h"
#include "line_rules.h"
#include "line_run.h"
#include "line_scan_kernels.h"
#include "line_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvelin::fuzz;
  using namespace sorvelin::testing;
  if (size < 1) return 0;
  // Mostly short texts, so that hits are common, and now and then one longer than a vector
  // and than a step of the prefilter; the first byte gives the length.
  const std::size_t wanted = data[0] & 0x80 ? (data[0] & 0x7f) * 2 : data[0] % 8;
  const std::size_t textLength = std::min<std::size_t>(wanted, size - 1);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, textLength);
  const std::string_view lineRun(reinterpret_cast<const char*>(data) + 1 + textLength,
                                 size - 1 - textLength);

  if (!text.empty()) {
    const char* const hit =
        sorvelin::findText(lineRun.data(), lineRun.data() + lineRun.size(), text);
    const std::size_t expected = lineRun.find(text);
    check(hit ? static_cast<std::size_t>(hit - lineRun.data()) == expected
              : expected == std::string_view::npos,
          "findText finds the first place the text starts");
  }

  std::vector<std::string> lines;
  sorvelin::forEachLine(lineRun, [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
  check(lines == referenceLines(lineRun), "forEachLine follows the line rules");

  std::vector<std::string> expected;
  for (const std::string& line : lines) {
    const bool contains = lineContains(line, text);
    check(contains == (findFrom(line, 1, text) > 0), "lineContains is a find from position 1");
    if (contains) expected.push_back(line);
  }

  sorvelin::testing::CallLog log;
  sorvelin::testing::FakeResultList results(log);
  const std::uint64_t lineEnds = sorvelin::appendMatchingLines(lineRun, text, results);
  check(lineEnds == std::uint64_t(std::count(lineRun.begin(), lineRun.end(), '\r')),
        "the block search counts every line end");
  check(results.lines == expected, "block search finds the lines the predicate holds for");
  for (const std::string& hit : results.lines) {
    check(!hit.empty() && hit.find(text) != std::string::npos, "every hit holds the text");
  }

  // Runs of 16 to 79 bytes, so that the cases' files are cut into many.
  sorvelin::MemoryCatalogues files({{"a.sorv", std::string(lineRun)}, {"b.sorv", "b\r\n"}});
  const auto search = [&](int workers) {
    sorvelin::testing::CallLog searchLog;
    sorvelin::testing::FakeCatalogueList list({"a.sorv", "b.sorv"}, searchLog);
    sorvelin::testing::FakeResultList found(searchLog);
    sorvelin::testing::RecordingMessageBox messages(searchLog);
    sorvelin::WalkOptions options;
    options.opener = &files;
    sorvelin::SearchOptions searchOptions;
    searchOptions.workers = workers;
    searchOptions.runBytes = 16 + data[0] % 64;
    // Now and then no run is begun while the lines of another wait.
    if (data[0] & 0x40) searchOptions.foundBytesAhead = 1;
    sorvelin::runLineSearch(list, sorvelin::SearchPattern{std::string(text)}, found, messages,
                            options, searchOptions);
    check(messages.shown.empty(), "a file in memory is read to its end");
    return found.lines;
  };
  check(search(2) == search(0), "the search in runs finds what the search on one thread finds");
  return 0;
}
