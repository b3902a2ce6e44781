#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cdcat_format.h"
#include "disclib_format.h"
#include "import_format.h"
#include "import_formats.h"
#include "line_scan_kernels.h"
#include "repeated.h"

namespace sorvelin {
namespace {

using testing::repeated;
using namespace std::string_view_literals;

// A listed line, its text as where it lies in the run.
struct Listed {
  std::uint64_t line;
  LineOutcome outcome;
  std::size_t offset;  // of its text in the run
  std::size_t length;
  bool operator==(const Listed&) const = default;
};

// All that a conversion of one run tells: its bytes, counts, bar-check lines and the lines it
// lists.
struct Converted {
  std::string bytes;
  std::uint64_t lines = 0;
  std::uint64_t unconverted = 0;
  std::vector<std::uint64_t> barCheckFailed;
  std::vector<Listed> listed;
  bool operator==(const Converted&) const = default;
};

void PrintTo(const Converted& c, std::ostream* os) {
  *os << c.lines << " lines, " << c.unconverted << " unconverted, bar check failed:";
  for (const std::uint64_t line : c.barCheckFailed) *os << " " << line;
  *os << ", listed:";
  for (const Listed& l : c.listed) {
    *os << " " << l.line << "=" << outcomeReasonText(l.outcome) << "@" << l.offset << "+"
        << l.length;
  }
  *os << ", bytes " << ::testing::PrintToString(c.bytes);
}

Converted told(const ConvertedRun& out, std::string_view run) {
  Converted c{out.text(), out.lines, out.unconverted, out.barCheckFailed, {}};
  for (const ListedLine& l : out.listed) {
    c.listed.push_back(
        {l.line, l.outcome, static_cast<std::size_t>(l.text.data() - run.data()), l.text.size()});
  }
  return c;
}

// What the definition makes of `run`: line by line, on the scalar path, listing its lines
// with `listing`.
Converted byDefinition(const ImportFormat& format, std::string_view run, bool listing = false) {
  LineScanner scalar(ScanPath::kScalar);
  ConvertedRun out;
  out.listing = listing;
  format.convertRunLineByLine(run, scalar, out);
  return told(out, run);
}

struct Kernel {
  std::string_view name;
  const ImportFormat& format;
};

// Every format of the program's table that has a kernel, so that a new one is compared too.
std::vector<Kernel> kernels() {
  std::vector<Kernel> found;
  for (const ImportFormatEntry& entry : importFormats()) {
    if (entry.format.stretchKernel() != nullptr) found.push_back({entry.optionName, entry.format});
  }
  return found;
}

const CdCatFormat kCdCat;
const DisclibFormat kDisclib;

// Stretches of the default size and short ones, so that lines cross stretches in every way.
const std::size_t kStretchSizes[] = {LineScanner::kStretchBytes, 1, 3, 64, 100, 129};

class ConversionKernelTest : public ::testing::Test {
 protected:
  void TearDown() override { forceKernelTarget(0); }

  // Expects each kernel, on every target and stretch size, and the formats' own convertRun()
  // to give for `run` what the definition gives. Each scanner converts a run with line ends,
  // bars and drive markers all over before, so that nothing of it may linger.
  void expectLikeDefinition(std::string_view run) {
    const std::string before =
        repeated("x|y|Z:\\w|v\r\n", 40) + std::string(300, 'q') + "|r|C:\\s\r\n";
    for (const Kernel& k : kernels()) {
      SCOPED_TRACE(k.name);
      for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "listing" : "not listing");
        const Converted expected = byDefinition(k.format, run, listing);
        for (const std::int64_t target : targets_) {
          forceKernelTarget(target);
          SCOPED_TRACE(kernelTargetName());
          const StretchKernel kernel = k.format.stretchKernel();
          ASSERT_NE(kernel, nullptr) << "the format has a kernel";
          for (const std::size_t stretch : kStretchSizes) {
            SCOPED_TRACE("stretch " + std::to_string(stretch));
            LineScanner scanner(ScanPath::kSimd, stretch);
            ConvertedRun out;
            out.listing = listing;
            k.format.convertRunWithKernel(kernel, before, scanner, out);
            out.clear();
            k.format.convertRunWithKernel(kernel, run, scanner, out);
            ASSERT_EQ(told(out, run), expected);
            out.clear();
            k.format.convertRun(run, scanner, out);
            ASSERT_EQ(told(out, run), expected) << "the format's convertRun";
          }
        }
        forceKernelTarget(0);
      }
    }
  }

  const std::vector<std::int64_t> targets_ = kernelTargets();
};

// Both formats convert with a kernel of their own, and the table offers them, so that the
// comparisons below take them.
TEST_F(ConversionKernelTest, BothFormatsHaveAKernel) {
  EXPECT_NE(kCdCat.stretchKernel(), nullptr);
  EXPECT_NE(kDisclib.stretchKernel(), nullptr);
  EXPECT_NE(kCdCat.stretchKernel(), kDisclib.stretchKernel());
  std::vector<std::string_view> names;
  for (const Kernel& k : kernels()) names.push_back(k.name);
  EXPECT_EQ(names, (std::vector<std::string_view>{"cdcat", "disclib"}));
}

// The comparisons rest on a definition that gives what the formats promise.
TEST_F(ConversionKernelTest, DefinitionGivesTheImportLinesAndCounts) {
  const std::string run = "A|B|X:\\p|q\r\nno drive|x\r\nA|B D:\\x\r\n|c|Y:\\d|";
  EXPECT_EQ(byDefinition(kCdCat, run),
            (Converted{"A\\pB;0;Jun 15 13:37 2005\r\n\\dc;0;Jun 15 13:37 2005\r\n", 4, 2, {}, {}}));
  EXPECT_EQ(byDefinition(kDisclib, run),
            (Converted{"\"A\"|B|\\p|q\r\n\"A\"|\\x\r\n\"\"|c|\\d|\r\n", 4, 1, {3}, {}}));
  // Listing, each line that gives no import line or fails the bar check, where it lies.
  EXPECT_EQ(byDefinition(kCdCat, run, true).listed,
            (std::vector<Listed>{{2, LineOutcome::kNoDriveMarker, 12, 10},
                                 {3, LineOutcome::kNoSecondBar, 24, 8}}));
  EXPECT_EQ(byDefinition(kDisclib, run, true).listed,
            (std::vector<Listed>{{2, LineOutcome::kNoDriveMarker, 12, 10},
                                 {3, LineOutcome::kBarCheckFailed, 24, 8}}));
  expectLikeDefinition(run);
}

struct RunCase {
  const char* name;
  std::string run;
};

// Puts `piece` so that it begins at `at`, the bytes before it 'x'.
std::string placed(std::size_t at, std::string_view piece, std::string_view after = "") {
  return std::string(at, 'x') + std::string(piece) + std::string(after);
}

TEST_F(ConversionKernelTest, ConvertsAsTheDefinitionDoes) {
  const std::size_t stretch = LineScanner::kStretchBytes;
  const std::string field(100, 'f');
  const RunCase cases[] = {
      {"empty run", ""},
      {"only line ends", "\r\r\n\r\r\n\r"},
      {"a lone CR ends a line", "a|b|C:\\d|e\rf|g|H:\\i|j\r"},
      {"CR LF", "a|b|C:\\d|e\r\nf|g|H:\\i|j\r\n"},
      {"stray LFs are part of the line", "\na|b\n|C:\\x|y\r\n\n|q|Z:\\w|\n\r\n\n"},
      {"no line end after the last line", "a|b|C:\\p|q\r\nr|s|T:\\u|v"},
      {"an unended last line without parts", "a|b|C:\\p|q\r\nrest"},
      {"empty lines between others", "a|b|C:\\d|\r\n\r\n\rb|c|D:\\e|\r\n"},
      {"NUL and bytes from 0x80 on",
       std::string("\0|\x80\xff|\xfe:\\\x81|\0\r\n\x80|\xe4:\\\xff|\r\n"sv)},
      {"missing parts", "a:\\b\r\na|b\r\na|b|c\r\na|C:\\b\r\na|b|C:\\\r\nA|\r\n|:\\|\r\n:\\|\r\n"},
      {"a colon then a slash, or at the line's end", "a|b|C:/d|\r\na|b|C:\r\n\\d|\r\n"},
      {"the second bar is the path end", "A|X:\\b|c\r\nA|X:\\b\r\n"},
      {"drive markers before the first bar", "C:\\a|b|c\r\n:\\a|b\r\nAB:\\c|D:\\x|\r\n"},
      {"bar checks", "A|:\\x\r\nA|B|:\\x\r\nA|B D:\\x\r\nF1|M|D:\\R\r\nA||:\\x\r\nA|D:\\|\r\n"},
      {"lines of 63 to 65 bytes", placed(50, "a|b|C:\\d|e", "\r\n") + placed(52, "a|b|C:\\d|e") +
                                      "\r\n" + placed(53, "a|b|C:\\d|e", "\r\n")},
      {"parts just past 64 and 128 bytes from the line's start",
       std::string(64, 'a') + "|" + std::string(63, 'b') + "|C:\\" + std::string(63, 'c') +
           "|\r\n" + std::string(63, 'a') + "|b|C:\\" + std::string(64, 'c') + "|\r\n" +
           std::string(127, 'a') + "|\r\n" + std::string(126, 'a') + ":\\|\r\n" +
           std::string(125, 'a') + "|:\\\r\n" + std::string(128, 'a') + "|b|C:\\d|\r\n" +
           std::string(40, 'a') + "|" + std::string(40, 'b') + "|C:\\" + std::string(20, 'c') +
           "|\r\n"},
      {"lines of 128 to 130 bytes, parts near their ends",
       "a|b|C:\\" + std::string(121, 'p') + "|\r\n" + "a|b|C:\\" + std::string(122, 'p') + "\r\n" +
           "a|b|C:\\" + std::string(121, 'p') + "|q\r\n" + std::string(127, 'a') + "|b|C:\\d|\r\n" +
           std::string(129, 'a') + "|\r\n"},
      {"a line longer than 128 bytes, its parts far apart",
       "a" + field + "|" + field + "|" + field + "C:\\" + field + "|q\r\nnext|line|D:\\x|"},
      {"short lines across 64-byte boundaries", repeated("a|b|C:\\d|\r\n", 40)},
      {"a CR at a stretch's end, its LF in the next",
       placed(stretch - 1, "\r\n", "a|b|C:\\d|\r\n") + placed(stretch - 2, "|C:\\x|\r\n")},
      {"a drive marker split by a stretch's end",
       placed(stretch - 3, "|b:\\c|d\r\n") + placed(stretch - 1, ":\\c|d|e\r\n")},
      {"a line longer than a stretch",
       std::string(stretch, 'a') + "|" + std::string(stretch, 'b') + "|C:\\x|\r\na|b|C:\\d|\r\n"},
      {"a stretch-long line without a line end", "a|b|C:\\d|\r\n" + std::string(stretch, 'z')},
      {"many lines", repeated("disc 12|Holiday 2004|D:\\photos\\beach.jpg|123456|2004\r\n", 900)},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectLikeDefinition(c.run);
  }
  // Every offset of a CR LF, a drive marker and a bar against the stretch's end.
  for (std::size_t shift = 0; shift < 70; ++shift) {
    SCOPED_TRACE(shift);
    expectLikeDefinition(placed(stretch - 40 + shift, "|b|C:\\x|y\r\nA|B|D:\\z|"));
  }
}

// Lines made of the bytes that matter, of every length up to a few vectors, in every order.
TEST_F(ConversionKernelTest, ConvertsMixedLinesAsTheDefinitionDoes) {
  constexpr std::string_view kBytes = "a|:\\\r\n\x80|:\\";
  std::uint64_t state = 12345;
  std::string run;
  for (int i = 0; i < 3000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    run += kBytes[(state >> 33) % kBytes.size()];
    if ((state >> 20) % 97 == 0) run += std::string((state >> 40) % 200, 'w');
  }
  expectLikeDefinition(run);
}

// A line long enough for its pieces to be referred, not copied: the kernel leaves such pieces
// where they stand in the run, as the definition does, whatever the stretch.
TEST_F(ConversionKernelTest, RefersToLongPiecesWhereTheyStand) {
  const std::string longField(ConvertedRun::kReferredSize, 'L');
  const std::string run = "a|b|C:\\x|\r\n" + longField + "|b|C:\\" + longField + "|\r\nc|d|E:\\f|";
  for (const Kernel& k : kernels()) {
    SCOPED_TRACE(k.name);
    for (const std::size_t stretch : {LineScanner::kStretchBytes, 2 * ConvertedRun::kReferredSize,
                                      4 * ConvertedRun::kReferredSize}) {
      SCOPED_TRACE(stretch);
      LineScanner scanner(ScanPath::kSimd, stretch);
      ConvertedRun out;
      k.format.convertRun(run, scanner, out);
      int referred = 0;
      out.forEachPiece([&](std::string_view piece) {
        if (piece.data() >= run.data() && piece.data() < run.data() + run.size()) ++referred;
        return true;
      });
      EXPECT_EQ(referred, 2) << "the first field and the path of the long line";
      EXPECT_EQ(told(out, run), byDefinition(k.format, run));
    }
  }
  expectLikeDefinition(run);
}

}  // namespace
}  // namespace sorvelin
