#include "cdcat_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvelin {
namespace {

// The CdCat import line for `text`, or nullopt when the line is left unconverted.
std::optional<std::string> cdcatLine(std::string_view text) {
  const CdCatFormat format;
  CatalogueLine line;
  std::string out = "before";
  if (!parseCatalogueLine(text, line) ||
      format.appendImportLine(line, out) != LineOutcome::kConverted) {
    EXPECT_EQ(out, "before") << "an unconverted line must append nothing";
    return std::nullopt;
  }
  EXPECT_EQ(out.substr(0, 6), "before");
  return out.substr(6);
}

struct CdCatCase {
  const char* line;
  std::optional<std::string> importLine;
};

TEST(CdCatFormat, BuildsImportLines) {
  const CdCatCase cases[] = {
      {R"(AB|cd|X:\ef\gh|ij)", R"(AB\ef\ghcd;0;Jun 15 13:37 2005)"},
      {R"(AB||X:\e|)", R"(AB\e;0;Jun 15 13:37 2005)"},
      {R"(A|B|X:\p|q|r)", R"(A\pB;0;Jun 15 13:37 2005)"},
      {R"(A:\b|c|d)", R"(A:\b\bc;0;Jun 15 13:37 2005)"},
      {R"(|c|X:\d|)", R"(\dc;0;Jun 15 13:37 2005)"},
      {R"(A|B|X:\|)", R"(A\B;0;Jun 15 13:37 2005)"},
      {R"(A|B|X:\a:\b|c)", R"(A\a:\bB;0;Jun 15 13:37 2005)"},
      // The second bar may be the path end: the second field is then the drive and path.
      {R"(A|X:\b|c)", R"(A\bX:\b;0;Jun 15 13:37 2005)"},
      {"A|\x80\xff|X:\\\xe4|", "A\\\xe4\x80\xff;0;Jun 15 13:37 2005"},
  };
  for (const CdCatCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(cdcatLine(c.line), c.importLine);
  }
}

TEST(CdCatFormat, LeavesLinesWithoutTheNeededPartsUnconverted) {
  const char* const lines[] = {
      "",              // empty line
      R"(A X:\b c)",   // no bar at all
      "A|B|C",         // no drive marker
      R"(A|B|X:/p|)",  // colon followed by a slash
      "A|B|X:",        // colon followed by nothing
      R"(A|X:\b)",     // a single bar
      "A|",            // the first bar is the last character
      R"(A|B|X:\p)",   // no bar after the drive marker
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(cdcatLine(line), std::nullopt);
  }
}

// The format cuts the line where CatalogueLine says its parts are, and searches it no more.
TEST(CdCatFormat, CutsTheLineAtThePartsGiven) {
  constexpr std::size_t npos = CatalogueLine::npos;
  const std::string_view text = R"(A|B|X:\p|q|r)";
  struct PartsCase {
    const char* name;
    std::size_t secondBar;
    std::size_t pathEnd;
    std::optional<std::string> importLine;
  };
  const PartsCase cases[] = {
      {"as found", 3, 8, R"(A\pB;0;Jun 15 13:37 2005)"},
      {"a later path end", 3, 10, R"(A\p|qB;0;Jun 15 13:37 2005)"},
      {"no second bar", npos, 8, std::nullopt},
      {"no path end", 3, npos, std::nullopt},
  };
  const CdCatFormat format;
  for (const PartsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CatalogueLine line{text, 1, 5, c.secondBar, c.pathEnd};
    std::string out;
    const bool converted = format.appendImportLine(line, out) == LineOutcome::kConverted;
    EXPECT_EQ(converted ? std::optional(out) : std::nullopt, c.importLine);
    if (!converted) {
      EXPECT_EQ(out, "");
    }
  }
}

}  // namespace
}  // namespace sorvelin
