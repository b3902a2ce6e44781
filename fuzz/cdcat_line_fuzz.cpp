// Every CdCat import line equals one worked out anew from the line by 1-based positions and
// ends with the fixed tail; a line the format cannot convert appends nothing and says which
// part it lacks first; the kernel lists the lines the definition lists.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue_line.h"
#include "cdcat_format.h"
#include "fuzz_check.h"
#include "line_rules.h"
#include "listed_lines_check.h"

namespace sorvelin::fuzz {
namespace {

using namespace sorvelin::testing;

constexpr std::string_view kTail = ";0;Jun 15 13:37 2005";

// What becomes of `text`, with its import line when it is converted: a line needs a bar, then a
// drive marker, then a second bar, then a bar after its drive marker.
LineOutcome expectedImportLine(std::string_view text, std::string& importLine) {
  const std::size_t b = findFrom(text, 1, "|");
  if (b == 0) return LineOutcome::kNoBar;
  const std::size_t d = findFrom(text, 1, ":\\");
  if (d == 0) return LineOutcome::kNoDriveMarker;
  const std::size_t s = findFrom(text, b + 1, "|");
  if (s == 0) return LineOutcome::kNoSecondBar;
  const std::size_t e = findFrom(text, d + 1, "|");
  if (e == 0) return LineOutcome::kNoPathEnd;
  importLine = cut(text, 1, b - 1);
  importLine += cut(text, d + 1, e - (d + 1));
  importLine += cut(text, b + 1, s - (b + 1));
  importLine += kTail;
  return LineOutcome::kConverted;
}

// Runs `text` through `format`, appending to `out`; `expectedOut` gets what `out` should hold.
void checkLine(std::string_view text, const CdCatFormat& format, std::string& out,
               std::string& expectedOut) {
  std::string expected;
  const LineOutcome expectedOutcome = expectedImportLine(text, expected);
  const bool convertible = expectedOutcome == LineOutcome::kConverted;
  CatalogueLine line;
  if (!parseCatalogueLine(text, line))
    check(!convertible, "a line with a bar and a drive marker parses");
  if (line.hasBarAndDriveMarker()) {
    check(line.firstBar + 1 == findFrom(text, 1, "|"), "first bar");
    check(line.driveMarker + 1 == findFrom(text, 1, ":\\"), "drive marker");
  }

  const std::size_t sizeBefore = out.size();
  const LineOutcome outcome = format.appendImportLine(line, out);
  check(outcome == expectedOutcome, "says what the line lacks first, as worked out anew");
  const bool converted = outcome == LineOutcome::kConverted;
  check(converted == convertible, "converts exactly the convertible lines");
  if (!converted) {
    check(out.size() == sizeBefore, "an unconverted line appends nothing");
    return;
  }
  const std::string_view added = std::string_view(out).substr(sizeBefore);
  check(added == expected, "appends the import line as worked out anew");
  check(added.ends_with(kTail), "import line ends with the tail");
  expectedOut += expected;
}

}  // namespace
}  // namespace sorvelin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvelin::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // One format object takes every line in turn, as in one conversion run; each line's import
  // line must depend on that line alone.
  const sorvelin::CdCatFormat format;
  std::string out = "earlier output";
  std::string expectedOut = out;
  forEachCrSeparated(bytes,
                     [&](std::string_view line) { checkLine(line, format, out, expectedOut); });
  check(out == expectedOut, "earlier output is kept");
  checkListedLikeDefinition(format, bytes);
  return 0;
}
