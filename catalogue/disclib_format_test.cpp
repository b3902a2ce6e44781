#include "disclib_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes.h"
#include "message_texts.h"

namespace sorvelin {
namespace {

using testing::CallLog;
using testing::Message;
using testing::RecordingMessageBox;

// Runs `lines` through one Disclib format, as one conversion does, and gives the import line
// of each (nullopt when unconverted). Shows the bar check's message in `messages` for each
// line that fails it, as the conversion does.
std::vector<std::optional<std::string>> disclibLines(const std::vector<std::string>& lines,
                                                     RecordingMessageBox& messages) {
  const DisclibFormat format;
  std::vector<std::optional<std::string>> out;
  for (const std::string& text : lines) {
    CatalogueLine line;
    std::string importLine;
    const LineOutcome outcome = parseCatalogueLine(text, line)
                                    ? format.appendImportLine(line, importLine)
                                    : LineOutcome::kNoDriveMarker;
    if (outcome == LineOutcome::kBarCheckFailed) messages.plain(kBarCheckFailedText);
    if (isWritten(outcome)) {
      out.emplace_back(importLine);
    } else {
      EXPECT_EQ(importLine, "");
      out.emplace_back(std::nullopt);
    }
  }
  return out;
}

struct DisclibCase {
  const char* line;
  std::optional<std::string> importLine;
  bool failsBarCheck;
};

TEST(DisclibFormat, BuildsImportLines) {
  const DisclibCase cases[] = {
      {R"(F1|M|D:\REST)", R"("F1"|M|\REST)", false},
      {R"(F1|D:\REST)", R"("F1"|\REST)", false},
      {R"(A|B|C|D:\x\y)", R"("A"|B|C|\x\y)", false},
      {R"(A|D:\dir|123|xyz)", R"("A"|\dir|123|xyz)", false},
      {R"(A|D:\x|E:\y)", R"("A"|\x|E:\y)", false},
      {R"(|D:\x)", R"(""|\x)", false},
      {R"(A|D:\)", R"("A"|\)", false},
      {R"(A||:\x)", R"("A"|\x)", false},
      {R"(A"B|D:\x)", R"("A"B"|\x)", false},
      {"\xe4|\x80|\xff:\\\x01", "\"\xe4\"|\x80|\\\x01", false},
      // Failing the bar check: reported, then written with nothing between the quoted first
      // field and the path.
      {R"(A|:\x)", R"("A"|\x)", true},
      {R"(A|B|:\x)", R"("A"|\x)", true},
      {R"(A|B D:\x)", R"("A"|\x)", true},
      {R"(AB:\c|D:\x)", R"("AB:\c"|\c|D:\x)", true},
      // A drive marker at the very start has no character two places before its colon.
      {R"(C:\a|b)", R"("C:\a"|\a|b)", true},
      {R"(:\a|b)", R"(":\a"|\a|b)", true},
      // Unconverted: no drive marker, or no bar at all.
      {"A|B", std::nullopt, false},
      {"", std::nullopt, false},
      {R"(A D:\x)", std::nullopt, false},
  };
  for (const DisclibCase& c : cases) {
    SCOPED_TRACE(c.line);
    CallLog log;
    RecordingMessageBox messages(log);
    EXPECT_EQ(disclibLines({c.line}, messages), std::vector{c.importLine});
    std::vector<Message> expected;
    if (c.failsBarCheck) expected.push_back({"plain", "Komischer Fehler", ""});
    EXPECT_EQ(messages.shown, expected);
  }
}

TEST(DisclibFormat, FailingLineTakesNothingFromTheLinesBeforeIt) {
  const std::string passing = R"(P|long|middle|D:\p)";
  const std::string failing = R"(A|B D:\x)";
  const std::optional<std::string> passed = R"("P"|long|middle|\p)";
  const std::optional<std::string> failed = R"("A"|\x)";
  CallLog log;
  RecordingMessageBox messages(log);
  EXPECT_EQ(disclibLines({passing, failing, failing}, messages),
            (std::vector{passed, failed, failed}));
  EXPECT_EQ(disclibLines({failing, passing, failing}, messages),
            (std::vector{failed, passed, failed}));
  EXPECT_EQ(messages.shown.size(), 4u);
}

}  // namespace
}  // namespace sorvelin
