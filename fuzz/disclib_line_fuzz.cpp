// A Disclib line that passes the bar check is the catalogue line with its first field quoted
// and the drive letter and colon taken out; one that fails is said to fail it and keeps only
// the quoted first field and the path. A line without a bar, then without a drive marker, says
// so; the kernel lists the lines the definition lists.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue_line.h"
#include "disclib_format.h"
#include "fuzz_check.h"
#include "line_rules.h"
#include "listed_lines_check.h"

namespace sorvelin::fuzz {
namespace {

using namespace sorvelin::testing;

void checkLine(std::string_view text, const DisclibFormat& format) {
  // Positions from 1: first bar b, drive marker d (the colon), drive letter at d - 1.
  const std::size_t b = findFrom(text, 1, "|");
  const std::size_t d = findFrom(text, 1, ":\\");
  CatalogueLine line;
  if (!parseCatalogueLine(text, line)) {
    check(b == 0 || d == 0, "a line with a bar and a drive marker parses");
    std::string out = "earlier output";
    const LineOutcome outcome = format.appendImportLine(line, out);
    check(outcome == (b == 0 ? LineOutcome::kNoBar : LineOutcome::kNoDriveMarker),
          "a line says first that it lacks a bar, then a drive marker");
    check(out == "earlier output", "an unconverted line appends nothing");
    return;
  }

  const bool passes = d >= 3 && text[d - 3] == '|';
  std::string expected;
  if (passes) {
    // The catalogue line without its drive letter and colon, its first field quoted.
    expected = text;
    expected.erase(d - 2, 2);
    expected.insert(b - 1, 1, '"');
    expected.insert(0, 1, '"');
  } else {
    // The quoted first field, a bar and the path from the drive marker's backslash on.
    expected = "\"";
    expected += cut(text, 1, b - 1);
    expected += "\"|";
    expected += cut(text, d + 1, text.size() - d);
  }

  std::string out = "earlier output";
  const LineOutcome outcome = format.appendImportLine(line, out);
  check(isWritten(outcome), "every line with a bar and a drive marker is written");
  check(out == "earlier output" + expected, "import line as worked out anew");
  check(outcome == (passes ? LineOutcome::kConverted : LineOutcome::kBarCheckFailed),
        "a line fails the bar check exactly when no bar is before its drive letter");
}

}  // namespace
}  // namespace sorvelin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvelin::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // One format object takes every line in turn, as in one conversion run, so that a value
  // carried from one line to the next would show.
  const sorvelin::DisclibFormat format;
  forEachCrSeparated(bytes, [&](std::string_view line) { checkLine(line, format); });
  checkListedLikeDefinition(format, bytes);
  return 0;
}
