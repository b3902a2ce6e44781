#include "line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "line_rules.h"
#include "line_run.h"
#include "line_scan_kernels.h"
#include "repeated.h"

namespace sorvelin {
namespace {

using testing::parsedLines;
using testing::referenceLines;
using testing::repeated;
using namespace std::string_view_literals;

std::vector<CatalogueLine> scannedLines(LineScanner& scanner, std::string_view lineRun) {
  std::vector<CatalogueLine> lines;
  scanner.forEachLine(lineRun, [&](const CatalogueLine& line) {
    lines.push_back(line);
    return true;
  });
  return lines;
}

std::vector<std::string> texts(const std::vector<CatalogueLine>& lines) {
  std::vector<std::string> all;
  for (const CatalogueLine& line : lines) all.emplace_back(line.text);
  return all;
}

// Runs every check on each path: the SIMD one on every Highway target this machine runs
// (those with 16, 32 and 64 byte vectors among them), and the scalar one.
class LineScanTest : public ::testing::Test {
 protected:
  void TearDown() override { forceKernelTarget(0); }

  // Expects the scanner to find in `run` the lines and parts that the line rules and
  // parseCatalogueLine find.
  void expectLikeParsed(std::string_view lineRun) {
    const std::vector<CatalogueLine> expected = parsedLines(lineRun);
    ASSERT_EQ(texts(expected), referenceLines(lineRun));
    for (const std::int64_t target : targets_) {
      forceKernelTarget(target);
      SCOPED_TRACE(kernelTargetName());
      LineScanner scanner;
      EXPECT_EQ(scannedLines(scanner, lineRun), expected);
    }
    forceKernelTarget(0);
    LineScanner scalar(ScanPath::kScalar);
    EXPECT_EQ(scannedLines(scalar, lineRun), expected) << "scalar path";
  }

  const std::vector<std::int64_t> targets_ = kernelTargets();
};

TEST_F(LineScanTest, RunsOnEveryTargetItWasBuiltFor) {
  ASSERT_FALSE(targets_.empty());
  for (const std::int64_t target : targets_) {
    forceKernelTarget(target);
    EXPECT_STRNE(kernelTargetName(), "Unknown");
  }
}

TEST_F(LineScanTest, CountsLineEndsAsCountingEachByteDoes) {
  // Lengths around every vector size, CRs at both ends and next to each other.
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += i % 7 == 0 || i % 64 == 63 ? '\r' : char('a' + i % 26);
  for (const std::int64_t target : targets_) {
    forceKernelTarget(target);
    SCOPED_TRACE(kernelTargetName());
    for (std::size_t from : {0, 1, 7}) {
      for (std::size_t to = from; to <= bytes.size(); ++to) {
        const auto count = std::count(bytes.begin() + from, bytes.begin() + to, '\r');
        ASSERT_EQ(countLineEnds(bytes.data() + from, bytes.data() + to), std::size_t(count))
            << "bytes " << from << " to " << to;
      }
    }
  }
  // Nothing but CRs, more than a byte can count in any lane, on either side of the limit.
  const std::string crs(200000, '\r');
  for (const std::int64_t target : targets_) {
    forceKernelTarget(target);
    SCOPED_TRACE(kernelTargetName());
    for (const std::size_t size : {std::size_t(255 * 128), std::size_t(255 * 128 + 1),
                                   std::size_t(256 * 128 + 3), crs.size()})
      EXPECT_EQ(countLineEnds(crs.data(), crs.data() + size), size);
  }
}

// A line with every part, given the parts' indexes by hand, so that the comparison with
// parseCatalogueLine rests on known values.
TEST_F(LineScanTest, FindsThePartsOfALine) {
  const std::string lineRun = "d1|label|C:\\p\\f|12|x\r\nno bar C:\\x\r\nA:\\b|c|d";
  const std::vector<CatalogueLine> expected = {
      {"d1|label|C:\\p\\f|12|x", 2, 10, 8, 15},
      {"no bar C:\\x", CatalogueLine::npos, 8, CatalogueLine::npos, CatalogueLine::npos},
      {"A:\\b|c|d", 4, 1, 6, 4},
  };
  ASSERT_EQ(parsedLines(lineRun), expected);
  expectLikeParsed(lineRun);
}

struct RunCase {
  const char* name;
  std::string lineRun;
};

// Puts `piece` so that it begins at `at`, the bytes before it 'x'.
std::string placed(std::size_t at, std::string_view piece, std::string_view after = "") {
  return std::string(at, 'x') + std::string(piece) + std::string(after);
}

TEST_F(LineScanTest, FindsWhatParseCatalogueLineFinds) {
  const RunCase cases[] = {
      {"empty run", ""},
      {"one byte", "|"},
      {"a lone CR", "\r"},
      {"CR LF only", "\r\n"},
      {"empty lines", "\r\r\n\r\r\n\r"},
      {"a lone LF is part of the line", "a|b\nc|C:\\d|e\r\n\nx|y:\\z|"},
      {"no line end after the last line", "a|b|C:\\p|q\r\nr|s|T:\\u|v"},
      {"a colon at the line's end, a backslash after its CR", "a|b:\r\\c|d"},
      {"a colon at the run's end", "a|b|c:"},
      {"a drive marker at the run's end", "a|b|c:\\"},
      {"several drive markers", "a:b|c:\\d:\\e|f:\\g|h"},
      {"a bar right after the drive marker's backslash", "a|b|C:\\|c|"},
      {"NUL and bytes from 0x80 on", std::string("\0|\x80\xff|\xfe:\\\x81|\0\r\n\x80"sv)},
      {"15 bytes", "abc|def|G:\\hij|"},
      {"16 bytes", "abc|def|G:\\hijk|"},
      {"17 bytes", "abc|def|G:\\hijkl|"},
      {"63 bytes", placed(50, "a|b|C:\\d|e")},
      {"64 bytes", placed(52, "a|b|C:\\d|e", "\r\n")},
      {"65 bytes", placed(53, "a|b|C:\\d|e", "\r\n")},
      {"lines across 64-byte boundaries",
       repeated("disc 12|Holiday 2004|D:\\photos\\beach.jpg|123456|2004-08-01\r\n", 9)},
      {"short lines across 64-byte boundaries", repeated("a|b|C:\\d|\r\n", 40)},
      {"':' ending a vector, '\\' starting the next", placed(15, ":\\", "|x|") + "\r\n" +
                                                          placed(31, ":\\", "|x|") + "\r\n" +
                                                          placed(63, "|:\\", "|x|")},
      {"a CR ending a vector, its LF starting the next", placed(15, "|\r\nA|B|C:\\d|") +
                                                             placed(30, "|\r\nA|B|C:\\d|") +
                                                             placed(62, "|\r\nA|B|C:\\d|")},
      {"a CR at the run's end", placed(63, "\r")},
      {"a line longer than a vector, its parts far apart",
       std::string("a").append(100, 'x') + "|" + std::string(70, 'y') + "|" + std::string(90, 'z') +
           "C:\\" + std::string(80, 'p') + "|q\r\nnext|line|D:\\x|"},
      {"parts just past 64 bytes from the line's start",
       std::string(64, 'a') + "|" + std::string(63, 'b') + "|C:\\" + std::string(63, 'c') +
           "|\r\n" + std::string(63, 'a') + "|b|C:\\" + std::string(64, 'c') + "|\r\n"},
      {"a line without a drive marker, longer than 64 bytes",
       std::string(40, 'a') + "|" + std::string(40, 'b') + "|\\\\nas\\share|1\r\nx|y|C:\\z|"},
      {"a line with one bar, longer than 128 bytes",
       std::string(200, 'a') + "|C:\\" + std::string(200, 'p') + "\r\n"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectLikeParsed(c.lineRun);
  }
}

// Lines longer than the stretch the scanner marks at once, and lines that cross from one
// stretch into the next, wherever their parts fall.
TEST_F(LineScanTest, FollowsLinesAcrossStretches) {
  const std::string field(40 * 1024, 'f');
  const RunCase cases[] = {
      {"one line of 120 KiB", field + "|" + field + "|C:\\" + field + "|x"},
      {"parts in different stretches", field + "|" + field + "|" + field + "C:\\" + field + "|"},
      {"a CR LF across a stretch's end",
       repeated("disc|label|D:\\dir\\file.ext|1\r\n", LineScanner::kStretchBytes / 31 + 40)},
      {"short lines after a long one", field + "|C:\\x|\r\n" + repeated("a|b|C:\\d|e\r\n", 3000)},
      {"a drive marker split by a stretch's end",
       std::string(LineScanner::kStretchBytes - 3, 'a') + "|b:\\c|d\r\n" +
           std::string(LineScanner::kStretchBytes - 1, 'a') + ":\\c|d|e\r\n"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectLikeParsed(c.lineRun);
  }
  // Every offset of a CR LF, a drive marker and a bar against the stretch's end.
  for (std::size_t shift = 0; shift < 70; ++shift) {
    SCOPED_TRACE(shift);
    expectLikeParsed(std::string(LineScanner::kStretchBytes - 40 + shift, 'a') +
                     "|b|C:\\x|y\r\nA|B|D:\\z|");
  }
}

TEST_F(LineScanTest, KeepsNoLineFromTheRunBefore) {
  for (const std::int64_t target : targets_) {
    forceKernelTarget(target);
    SCOPED_TRACE(kernelTargetName());
    LineScanner scanner;
    const std::string first = repeated("a|b|C:\\d|e\r\n", 2000) + "unended|line";
    const std::string second = "x|y|Z:\\w|v\r\n";
    EXPECT_EQ(scannedLines(scanner, first), parsedLines(first));
    EXPECT_EQ(scannedLines(scanner, second), parsedLines(second));
    EXPECT_EQ(scannedLines(scanner, ""), std::vector<CatalogueLine>{});
  }
}

// The masks markStructure sets, worked out byte by byte.
std::vector<std::uint64_t> expectedMask(std::string_view bytes, std::size_t count,
                                        bool (*marks)(std::string_view, std::size_t)) {
  std::vector<std::uint64_t> words((count + 63) / 64, 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (marks(bytes, i)) words[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  return words;
}

TEST_F(LineScanTest, MarksExactlyTheBytesAskedFor) {
  const auto isCr = [](std::string_view b, std::size_t i) { return b[i] == '\r'; };
  const auto isBar = [](std::string_view b, std::size_t i) { return b[i] == '|'; };
  const auto isDriveMarker = [](std::string_view b, std::size_t i) {
    return b[i] == ':' && i + 1 < b.size() && b[i + 1] == '\\';
  };
  const std::string text = repeated("ab|c:\\d\r\n|:\r:\\", 22);  // 14 bytes each
  struct Case {
    std::size_t count;
    std::size_t readable;
  };
  // Counts around the vector and word sizes; a readable byte after the last one counted
  // completes a drive marker, and one that may not be read does not.
  const Case cases[] = {{0, 0},     {1, 1},     {5, 6},     {15, 15},   {16, 17},   {17, 17},
                        {31, 40},   {63, 63},   {64, 65},   {65, 65},   {100, 101}, {127, 128},
                        {128, 128}, {129, 200}, {200, 200}, {255, 256}, {300, 300}};
  for (const std::int64_t target : targets_) {
    forceKernelTarget(target);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kernelTargetName()) + " count " + std::to_string(c.count));
      ASSERT_LE(c.readable, text.size());
      const std::string_view readable = std::string_view(text).substr(0, c.readable);
      // Words the call must overwrite start with every bit set.
      std::vector<std::uint64_t> words(3 * 8, ~std::uint64_t{0});
      const StructureMasks masks{words.data(), words.data() + 8, words.data() + 16};
      markStructure(readable.data(), c.count, c.readable, masks);
      const std::size_t used = (c.count + 63) / 64;
      const auto got = [&](const std::uint64_t* mask) {
        return std::vector<std::uint64_t>(mask, mask + used);
      };
      EXPECT_EQ(got(masks.lineEnds), expectedMask(readable, c.count, isCr));
      EXPECT_EQ(got(masks.bars), expectedMask(readable, c.count, isBar));
      EXPECT_EQ(got(masks.driveMarkers), expectedMask(readable, c.count, isDriveMarker));
      EXPECT_EQ(words[used], ~std::uint64_t{0}) << "a word past the stretch was written";
    }
  }
}

TEST_F(LineScanTest, StopsWhenTheCallerSaysSo) {
  LineScanner scanner;
  int seen = 0;
  EXPECT_FALSE(
      scanner.forEachLine("a\r\nb\r\nc", [&](const CatalogueLine&) { return ++seen < 2; }));
  EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace sorvelin
