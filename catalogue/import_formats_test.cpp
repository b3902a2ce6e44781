#include "import_formats.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue_line.h"

namespace sorvelin {
namespace {

TEST(ImportFormats, AreFoundByTheirOptionNames) {
  for (const ImportFormatEntry& entry : importFormats()) {
    SCOPED_TRACE(entry.optionName);
    EXPECT_EQ(findImportFormat(entry.optionName), &entry);
  }
  ASSERT_NE(findImportFormat("cdcat"), nullptr);
  EXPECT_EQ(findImportFormat("cdcat")->fileName(), "import_cdcat.txt");
  ASSERT_NE(findImportFormat("disclib"), nullptr);
  EXPECT_EQ(findImportFormat("disclib")->fileName(), "import_disclib.txt");
  EXPECT_EQ(findImportFormat("search"), nullptr);
  EXPECT_EQ(findImportFormat("CDCAT"), nullptr);
}

// A line without a first bar or without a drive marker, whatever its other parts, is never
// written, by every format and however it was taken apart.
TEST(ImportFormats, WriteNothingForALineWithoutBarOrDriveMarker) {
  constexpr std::size_t npos = CatalogueLine::npos;
  const std::string text = R"(name|size|C:\path|)";
  struct Case {
    const char* what;
    CatalogueLine line;
    LineOutcome outcome;  // the first bar is needed first
  };
  const Case cases[] = {
      {"no drive marker", {text, 4, npos, 9, npos}, LineOutcome::kNoDriveMarker},
      {"no first bar", {text, npos, 11, npos, 17}, LineOutcome::kNoBar},
      {"neither", {text, npos, npos, npos, npos}, LineOutcome::kNoBar},
      {"an empty line", {}, LineOutcome::kNoBar},
  };
  for (const ImportFormatEntry& entry : importFormats()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(entry.name) + ", " + c.what);
      std::string out = "earlier";
      EXPECT_EQ(entry.format.appendImportLine(c.line, out), c.outcome);
      EXPECT_EQ(out, "earlier");
    }
  }
}

}  // namespace
}  // namespace sorvelin
