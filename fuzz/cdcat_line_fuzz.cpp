// Every CdCat import line equals one worked out anew from the line by 1-based positions and
// ends with the fixed tail; a line the format cannot convert appends nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue_line.h"
#include "cdcat_format.h"
#include "fuzz_check.h"
#include "line_rules.h"

namespace sorvelin::fuzz {
namespace {

using namespace sorvelin::testing;

constexpr std::string_view kTail = ";0;Jun 15 13:37 2005";

// The import line for `text`, or false when the line has no drive marker, fewer than two bars
// or no bar after its drive marker.
bool expectedImportLine(std::string_view text, std::string& importLine) {
  const std::size_t b = findFrom(text, 1, "|");
  const std::size_t d = findFrom(text, 1, ":\\");
  if (b == 0 || d == 0) return false;
  const std::size_t s = findFrom(text, b + 1, "|");
  if (s == 0) return false;
  const std::size_t e = findFrom(text, d + 1, "|");
  if (e == 0) return false;
  importLine = cut(text, 1, b - 1);
  importLine += cut(text, d + 1, e - (d + 1));
  importLine += cut(text, b + 1, s - (b + 1));
  importLine += kTail;
  return true;
}

// Runs `text` through `format`, appending to `out`; `expectedOut` gets what `out` should hold.
void checkLine(std::string_view text, const CdCatFormat& format, std::string& out,
               std::string& expectedOut) {
  std::string expected;
  const bool convertible = expectedImportLine(text, expected);
  CatalogueLine line;
  if (!parseCatalogueLine(text, line)) {
    check(!convertible, "a line with a bar and a drive marker parses");
    return;
  }
  check(line.firstBar + 1 == findFrom(text, 1, "|"), "first bar");
  check(line.driveMarker + 1 == findFrom(text, 1, ":\\"), "drive marker");

  const std::size_t sizeBefore = out.size();
  const bool converted = format.appendImportLine(line, out) == LineOutcome::kConverted;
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
  return 0;
}
