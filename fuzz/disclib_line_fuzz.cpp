// A Disclib line that passes the bar check is the catalogue line with its first field quoted
// and the drive letter and colon taken out; one that fails shows exactly one plain message
// and keeps only the quoted first field and the path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue_line.h"
#include "disclib_format.h"
#include "fakes.h"
#include "fuzz_check.h"

namespace sorvelin::fuzz {
namespace {

using sorvelin::testing::Message;
using sorvelin::testing::RecordingMessageBox;

void checkLine(std::string_view text, DisclibFormat& format, RecordingMessageBox& messages) {
  // Positions from 1: first bar b, drive marker d (the colon), drive letter at d - 1.
  const std::size_t b = findFrom(text, 1, "|");
  const std::size_t d = findFrom(text, 1, ":\\");
  CatalogueLine line;
  if (!parseCatalogueLine(text, line)) {
    check(b == 0 || d == 0, "a line with a bar and a drive marker parses");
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

  const std::size_t shownBefore = messages.shown.size();
  std::string out = "earlier output";
  check(format.appendImportLine(line, out), "every line with a drive marker is written");
  check(out == "earlier output" + expected, "import line as worked out anew");
  if (passes) {
    check(messages.shown.size() == shownBefore, "a passing line shows nothing");
  } else {
    check(messages.shown.size() == shownBefore + 1, "a failing line shows one message");
    check(messages.shown.back() == Message{"plain", "Komischer Fehler", ""},
          "the message is the plain bar check text");
  }
}

}  // namespace
}  // namespace sorvelin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvelin::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // One format object takes every line in turn, as in one conversion run, so that a value
  // carried from one line to the next would show.
  sorvelin::testing::CallLog log;
  RecordingMessageBox messages(log);
  sorvelin::DisclibFormat format(messages);
  std::size_t begin = 0;
  while (begin <= bytes.size()) {
    std::size_t end = bytes.find('\r', begin);
    if (end == std::string_view::npos) end = bytes.size();
    checkLine(bytes.substr(begin, end - begin), format, messages);
    begin = end + 1;
  }
  return 0;
}
