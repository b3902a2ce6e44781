#include "line_outcome.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "catalogue_line.h"
#include "cdcat_format.h"
#include "disclib_format.h"
#include "line_scan.h"

namespace sorvelin {
namespace {

const CdCatFormat kCdCat;
const DisclibFormat kDisclib;

// A catalogue line and what each format makes of it.
struct OutcomeCase {
  const char* line;
  LineOutcome cdcat;
  LineOutcome disclib;
};

constexpr LineOutcome kConverted = LineOutcome::kConverted;
constexpr LineOutcome kBarCheckFailed = LineOutcome::kBarCheckFailed;
constexpr LineOutcome kNoBar = LineOutcome::kNoBar;
constexpr LineOutcome kNoDriveMarker = LineOutcome::kNoDriveMarker;
constexpr LineOutcome kNoSecondBar = LineOutcome::kNoSecondBar;
constexpr LineOutcome kNoPathEnd = LineOutcome::kNoPathEnd;

const OutcomeCase kOutcomeCases[] = {
    {R"(A|B|X:\p|q)", kConverted, kConverted},
    {R"(A|B|C:\x|)", kConverted, kConverted},
    // A colon followed by a slash, or by nothing, is no drive marker.
    {R"(A|B|C:/x|)", kNoDriveMarker, kNoDriveMarker},
    {"A|B|C:", kNoDriveMarker, kNoDriveMarker},
    // The drive marker is needed before CdCat's own parts.
    {"A|B", kNoDriveMarker, kNoDriveMarker},
    // No bar at all, an empty line included; the bar is needed first.
    {R"(C:\no bar)", kNoBar, kNoBar},
    {"no bar, no drive", kNoBar, kNoBar},
    {"", kNoBar, kNoBar},
    // One bar: CdCat has no second field.
    {R"(A|C:\x)", kNoSecondBar, kConverted},
    {R"(A|C:\x\y:\z)", kNoSecondBar, kConverted},
    // A first bar that is the line's last character.
    {R"(A:\x|)", kNoSecondBar, kBarCheckFailed},
    // Two bars, but none after the drive path.
    {R"(A|B|C:\x)", kNoPathEnd, kConverted},
    {R"(A|B|C:\x\y)", kNoPathEnd, kConverted},
    // ":\" inside the first field is the drive marker, and its path ends at the first bar.
    {R"(A:\b|c|d)", kConverted, kBarCheckFailed},
    {R"(AB:\c|D:\x)", kNoSecondBar, kBarCheckFailed},
    {R"(AB:\c|d|D:\x)", kConverted, kBarCheckFailed},
    // The bar check wants exactly one character between a bar and the colon.
    {R"(A|:\x|)", kConverted, kBarCheckFailed},
    {R"(A|:\x)", kNoSecondBar, kBarCheckFailed},
    {R"(A|B|:\x|)", kConverted, kBarCheckFailed},
    {R"(A|B D:\x|)", kConverted, kBarCheckFailed},
    {R"(A||:\x|)", kConverted, kConverted},
    // A drive marker at the very start has no character two before it.
    {R"(:\a|b|c)", kConverted, kBarCheckFailed},
    {R"(C:\a|b|c)", kConverted, kBarCheckFailed},
};

struct Format {
  const char* name;
  const ImportFormat& format;
  LineOutcome OutcomeCase::*outcome;
};
const Format kFormats[] = {{"CdCat", kCdCat, &OutcomeCase::cdcat},
                           {"Disclib", kDisclib, &OutcomeCase::disclib}};

TEST(LineOutcome, EachLineSaysWhatBecameOfIt) {
  for (const Format& f : kFormats) {
    for (const OutcomeCase& c : kOutcomeCases) {
      SCOPED_TRACE(std::string(f.name) + ": " + c.line);
      CatalogueLine line;
      parseCatalogueLine(c.line, line);
      std::string out;
      const LineOutcome outcome = f.format.appendImportLine(line, out);
      EXPECT_EQ(outcome, c.*f.outcome);
      EXPECT_EQ(isWritten(outcome), !out.empty()) << "what is written is said to be";
    }
  }
}

// A run of every case, converted line by line and with the kernels, lists each line that is not
// plainly converted, numbered from 1, with its outcome and its own text.
TEST(LineOutcome, RunsListTheLinesTheyDoNotConvert) {
  std::string run;
  for (const OutcomeCase& c : kOutcomeCases) run += std::string(c.line) + "\r\n";
  for (const Format& f : kFormats) {
    std::vector<ListedLine> expected;
    std::uint64_t number = 0;
    for (const OutcomeCase& c : kOutcomeCases) {
      ++number;
      if (c.*f.outcome != kConverted) expected.push_back({number, c.*f.outcome, c.line});
    }
    for (const ScanPath path : {ScanPath::kScalar, ScanPath::kSimd}) {
      SCOPED_TRACE(std::string(f.name) + (path == ScanPath::kSimd ? ", SIMD" : ", scalar"));
      LineScanner scanner(path);
      ConvertedRun out;
      out.listing = true;
      f.format.convertRun(run, scanner, out);
      EXPECT_EQ(out.listed, expected);
      for (const ListedLine& listed : out.listed) {
        EXPECT_TRUE(listed.text.data() >= run.data() &&
                    listed.text.data() + listed.text.size() <= run.data() + run.size())
            << "the text lies in the run";
      }
      out.clear();
      EXPECT_TRUE(out.listing) << "a run lists until told not to";
      out.listing = false;
      f.format.convertRun(run, scanner, out);
      EXPECT_TRUE(out.listed.empty()) << "a run that does not list lists nothing";
    }
  }
}

}  // namespace
}  // namespace sorvelin
