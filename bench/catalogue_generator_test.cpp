/*
 * Checks the generator from outside: equal seeds give equal bytes, appendLines() stops at the
 * right line, and the counts agree with a second count made by parsing the generated text. Seeds
 * are fixed, so a run always sees the same data.
 */
#include "catalogue_generator.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "catalogue_line.h"
#include "cdcat_format.h"
#include "line_run.h"

namespace sorvelin::bench {
namespace {

// 4 MiB, some 55,000 lines at about 76 bytes each. Few enough that a line with kRareText is
// unlikely, so the tests compare its count but do not demand one.
constexpr std::size_t kSize = 4 << 20;

TEST(CatalogueGeneratorTest, SameSeedGivesSameBytesOtherSeedOthers) {
  const std::string first = generateCatalogue(kSize, 7);
  EXPECT_EQ(first, generateCatalogue(kSize, 7));
  EXPECT_NE(first, generateCatalogue(kSize, 8));
}

TEST(CatalogueGeneratorTest, StopsAtTheFirstWholeLineReachingTheSize) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, kSize}) {
    SCOPED_TRACE(size);
    CatalogueGenerator generator(3);
    // Text already in the string must survive, and must not be included in the generator's byte
    // count.
    std::string out = "kept";
    generator.appendLines(size, out);
    ASSERT_EQ(out.substr(0, 4), "kept");
    const std::string_view generated = std::string_view(out).substr(4);
    EXPECT_EQ(generator.counts().bytes, generated.size());
    EXPECT_GE(generated.size(), size);
    if (size == 0) {
      EXPECT_TRUE(generated.empty());
      continue;
    }
    ASSERT_GE(generated.size(), 2u);
    EXPECT_EQ(generated.substr(generated.size() - 2), "\r\n");
    // Only the last line may reach past the size.
    const std::size_t lastLf = generated.rfind('\n', generated.size() - 2);
    // The search above starts at the last line's CR, so it skips the final LF and finds the one
    // before. With a single line there is none, and the line starts at 0.
    const std::size_t lastLineStart = lastLf == std::string_view::npos ? 0 : lastLf + 1;
    EXPECT_LT(lastLineStart, size);
  }
}

// The shares the benchmarks rely on, checked with the core's own reading of each line.
TEST(CatalogueGeneratorTest, LinesHaveTheAnnouncedShapesAndShares) {
  CatalogueGenerator generator(1);
  std::string out;
  generator.appendLines(kSize, out);
  const GeneratedCounts& counts = generator.counts();

  GeneratedCounts seen;
  std::uint64_t cdcatUnconverted = 0;
  std::uint64_t empty = 0;
  std::uint64_t withLf = 0;
  const CdCatFormat cdcat;
  std::string importLine;
  ASSERT_EQ(out.substr(out.size() - 2), "\r\n");
  forEachLine(std::string_view(out).substr(0, out.size() - 2), [&](std::string_view text) {
    ++seen.lines;
    if (text.empty()) ++empty;
    if (text.find('\n') != std::string_view::npos) ++withLf;
    if (text.find(kFrequentText) != std::string_view::npos) ++seen.frequent;
    if (text.find(kRareText) != std::string_view::npos) ++seen.rare;
    CatalogueLine line;
    if (!parseCatalogueLine(text, line)) {
      ++seen.withoutDriveMarker;
    } else if (line.driveMarker < 2 || text[line.driveMarker - 2] != '|') {
      // In "|D:\" the bar stands two characters before the colon, with the drive letter between
      // them.
      ++seen.failingBarCheck;
    }
    // appendImportLine() appends, so the text of the previous line has to go first.
    importLine.clear();
    if (!parseCatalogueLine(text, line) ||
        cdcat.appendImportLine(line, importLine) != LineOutcome::kConverted) {
      ++cdcatUnconverted;
    }
    return true;
  });

  EXPECT_EQ(empty, 0u);
  EXPECT_EQ(withLf, 0u);
  EXPECT_EQ(seen.lines, counts.lines);
  EXPECT_EQ(seen.withoutDriveMarker, counts.withoutDriveMarker);
  EXPECT_EQ(seen.failingBarCheck, counts.failingBarCheck);
  EXPECT_EQ(seen.frequent, counts.frequent);
  EXPECT_EQ(seen.rare, counts.rare);
  // Every line with a drive marker converts; only those without one are left.
  EXPECT_EQ(cdcatUnconverted, counts.withoutDriveMarker);

  // One line in every three; the last, incomplete three may or may not hold one.
  EXPECT_GE(counts.frequent, counts.lines / 3);
  // For 7 lines the bounds are 2 and 3: two full threes hold one each, and the seventh line may
  // hold another.
  EXPECT_LE(counts.frequent, (counts.lines + 2) / 3);
  const double lines = static_cast<double>(counts.lines);
  // At this many lines the standard deviation of either share is below 0.001, so 0.005 leaves
  // ample room for chance.
  EXPECT_NEAR(counts.withoutDriveMarker / lines, 0.03, 0.005);
  EXPECT_NEAR(counts.failingBarCheck / lines, 0.02, 0.005);
  EXPECT_NEAR(counts.bytes / lines, 76, 8) << "bytes per line";
}

}  // namespace
}  // namespace sorvelin::bench
