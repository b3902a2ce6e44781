#include "line_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue_reader.h"
#include "fakes.h"
#include "line_rules.h"
#include "line_run.h"
#include "line_scan_kernels.h"
#include "temp_dir.h"

namespace sorvelin {
namespace {

using testing::CallLog;
using testing::FakeCatalogueList;
using testing::FakeResultList;
using testing::RecordingMessageBox;
using testing::referenceMatches;
using testing::TempWorkingDir;
using testing::writeFile;

using Lines = std::vector<std::string>;

class LineSearchTest : public ::testing::Test {
 protected:
  Lines search(std::optional<std::string> text, std::vector<std::string> names) {
    FakeCatalogueList list(std::move(names), log_);
    runLineSearch(list, SearchPattern{std::move(text)}, results_, messages_);
    selectedAfter_ = list.selected();
    return results_.lines;
  }

  TempWorkingDir dir_;
  CallLog log_;
  RecordingMessageBox messages_{log_};
  FakeResultList results_{log_};
  int selectedAfter_ = -2;
};

struct SearchCase {
  const char* name;
  std::string text;
  Lines found;
};

TEST_F(LineSearchTest, FindsLinesHoldingTheTextExactly) {
  writeFile("a.sorv", "Disc|Label|C:\\Foo\r\n\r\ndisc|label|D:\\foo bar\r\nsame\r\nx\ny\r\nlast");
  writeFile("b.sorv", "same\r\r\n");
  const SearchCase cases[] = {
      {"upper case matches only upper case", "Foo", {"Disc|Label|C:\\Foo"}},
      {"lower case matches only lower case", "foo", {"disc|label|D:\\foo bar"}},
      {"a leading blank is part of the text", " bar", {"disc|label|D:\\foo bar"}},
      {"a trailing blank is part of the text", "foo ", {"disc|label|D:\\foo bar"}},
      {"bars match across fields", "c|L", {"Disc|Label|C:\\Foo"}},
      {"empty text matches every non-empty line",
       "",
       {"Disc|Label|C:\\Foo", "disc|label|D:\\foo bar", "same", "x\ny", "last", "same"}},
      {"identical lines in two files are both listed", "same", {"same", "same"}},
      {"an LF inside a line matches", "x\ny", {"x\ny"}},
      {"a text across a CR LF line end matches nothing", "same\r\nx", {}},
      {"the LF of a CR LF is no part of the next line", "\nx", {}},
      {"a text longer than every line", std::string(100, 'a'), {}},
      {"no line holds the text", "zzz", {}},
      {"a line holding the text twice is listed once",
       "o",
       {"Disc|Label|C:\\Foo", "disc|label|D:\\foo bar"}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(search(c.text, {"a.sorv", "b.sorv"}), c.found);
    EXPECT_EQ(selectedAfter_, 1);
  }
  EXPECT_TRUE(messages_.shown.empty());
}

// The list loses its selection and the earlier results go before the first file is selected.
TEST_F(LineSearchTest, FollowsTheCallingOrderOfASearch) {
  writeFile("a.sorv", "x");
  results_.lines = {"from an earlier search"};
  EXPECT_EQ(search("x", {"a.sorv"}), Lines{"x"});
  EXPECT_EQ(log_, (CallLog{"select -1", "clear results", "selectedIndex", "count", "select 0",
                           "selectedName", "count"}));
}

TEST_F(LineSearchTest, SecondSearchEmptiesTheResultsAlsoWhenItFindsNothing) {
  writeFile("a.sorv", "abc\r\nabd");
  EXPECT_EQ(search("ab", {"a.sorv"}), (Lines{"abc", "abd"}));
  EXPECT_EQ(search("zz", {"a.sorv"}), Lines{});
}

TEST_F(LineSearchTest, TextThatCannotBeRepresentedMatchesNothingButTheWalkStillRuns) {
  writeFile("a.sorv", "?\r\nabc");
  EXPECT_EQ(search(std::nullopt, {"a.sorv", "gone.sorv"}), Lines{});
  EXPECT_EQ(selectedAfter_, 1);
  EXPECT_EQ(messages_.shown.size(), 1u);  // the missing file is still reported
}

TEST_F(LineSearchTest, WithoutCatalogueFilesTheResultsStayEmpty) {
  results_.lines = {"from an earlier search"};
  EXPECT_EQ(search("", {}), Lines{});
  EXPECT_EQ(selectedAfter_, -1);
}

TEST_F(LineSearchTest, MatchSpanningTheEndOfAReadBlockIsFound) {
  const std::size_t block = CatalogueReader::kBlockSize;
  std::string bytes(block - 10, 'x');
  bytes += "\r\n12345NEEDLE6789\r\n";  // the text runs over the end of the first block
  bytes += std::string(block, 'y') + "NEEDLE";
  writeFile("a.sorv", bytes);
  EXPECT_EQ(search("NEEDLE", {"a.sorv"}),
            (Lines{"12345NEEDLE6789", std::string(block, 'y') + "NEEDLE"}));
}

// The results written to the file `name`, as the console's list writes them to standard output.
class FileResultList : public FakeResultList {
 public:
  FileResultList(CallLog& log, const std::string& name) : FakeResultList(log) {
    struct stat st;
    if (::stat(name.c_str(), &st) == 0) file_ = FileIdentity{st.st_dev, st.st_ino};
    EXPECT_TRUE(file_) << name;
  }
  std::optional<FileIdentity> outputFile() const override { return file_; }

 private:
  std::optional<FileIdentity> file_;
};

TEST_F(LineSearchTest, FileTheResultsGoToIsReportedAndNotSearched) {
  writeFile("a.sorv", "a x\r\n");
  writeFile("b.sorv", "b x\r\n");
  writeFile("c.sorv", "c x\r\n");
  // The same file under another name: it is known by what it is, not by its name.
  ASSERT_EQ(::link("b.sorv", "results.txt"), 0);
  FakeCatalogueList list({"a.sorv", "b.sorv", "c.sorv"}, log_);
  FileResultList results(log_, "results.txt");
  runLineSearch(list, SearchPattern{"x"}, results, messages_);
  EXPECT_EQ(results.lines, (Lines{"a x", "c x"}));
  EXPECT_EQ(messages_.shown,
            (std::vector<testing::Message>{
                {"warning", R"(Cannot read catalogue file "b.sorv": input file is also the output)",
                 ""}}));
  EXPECT_EQ(list.selected(), 2);
}

// The block search must agree with testing each line on its own.
TEST(AppendMatchingLines, AgreesWithTheLinePredicate) {
  const std::string lineRun = "ab\r\n\nab\rab\n\r\r\nba\r\nb\r\nxab";
  CallLog log;
  for (const char* text : {"", "a", "b", "ab", "\n", "\na", "b\n", "\r", "ba\r", "xab", "abc"}) {
    SCOPED_TRACE(text);
    FakeResultList results(log);
    appendMatchingLines(lineRun, text, results);
    EXPECT_EQ(results.lines, referenceMatches(lineRun, text));
  }
}

// The SIMD prefilter on every Highway target this machine runs: texts of one byte and of
// more, texts longer than a vector, hits across vector ends, near the run's end, and on
// the LF of a CR LF.
TEST(AppendMatchingLines, AgreesWithTheLinePredicateOnEveryTarget) {
  const std::string longText = std::string(70, 'L') + "needle" + std::string(30, 'R');
  std::string lineRun;
  for (std::size_t i = 0; i < 70; ++i) {
    lineRun += std::string(i, 'x') + "ab" + std::string(i % 5, 'y') + "\r\n";
    lineRun += std::string(i % 9, 'z') + "needle\nab\rba\r\n";
    if (i % 10 == 0) lineRun += std::string(i, '-') + longText + "\r\n";
  }
  lineRun += "L" + longText.substr(0, longText.size() - 1) + "\r\n" + longText;
  const std::string texts[] = {
      "",    "a",      "b",      "ab",     "ba",           "xab",  "\n", "\nab",
      "b\n", "needle", "needlf", longText, longText + "R", "e\rb", "\r", longText.substr(1)};
  CallLog log;
  for (const std::int64_t target : kernelTargets()) {
    forceKernelTarget(target);
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(kernelTargetName()) + " " + text);
      FakeResultList results(log);
      appendMatchingLines(lineRun, text, results);
      EXPECT_EQ(results.lines, referenceMatches(lineRun, text));
    }
  }
  forceKernelTarget(0);
}

// findText on every target, against std::string_view::find: texts of one byte, of two, and
// shorter and longer than a vector and than a step; hits on either side of every vector and
// step boundary and at the last place; places where only the first and the last byte match;
// ranges shorter than a vector. Each range is an allocation of its own, so that a sanitizer
// sees a read past its end.
TEST(FindText, FindsTheFirstHitOnEveryTarget) {
  const std::size_t lengths[] = {1, 2, 3, 5, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200};
  const std::size_t sizes[] = {0, 1, 7, 40, 64, 130, 300, 700};
  for (const std::int64_t target : kernelTargets()) {
    forceKernelTarget(target);
    for (const std::size_t length : lengths) {
      std::string text(length, 'm');
      text.front() = 'a';
      text.back() = length > 1 ? 'z' : 'a';
      for (const std::size_t size : sizes) {
        if (size < length) {
          std::string bytes(size, 'x');
          const auto range = std::make_unique<char[]>(size + (size == 0));
          std::copy(bytes.begin(), bytes.end(), range.get());
          EXPECT_EQ(findText(range.get(), range.get() + size, text), nullptr);
          continue;
        }
        // Positions to put the text at, -1 for none.
        std::vector<long> at = {-1};
        for (const long p :
             {0L, 1L, 15L, 16L, 31L, 32L, 63L, 64L, 65L, 127L, 128L, 129L, 255L, 256L,
              static_cast<long>(size - length) - 1, static_cast<long>(size - length)}) {
          if (p >= 0 && p + static_cast<long>(length) <= static_cast<long>(size)) at.push_back(p);
        }
        for (const long p : at) {
          std::string bytes(size, 'x');
          // False candidates before and after: the first and the last byte in place, the
          // middle, when there is one, one byte off.
          for (std::size_t q = 0; q + length <= size; q += 37) {
            if (length < 3) break;
            bytes.replace(q, length, text);
            bytes[q + length - 2] = 'x';
          }
          if (p >= 0) {
            bytes.replace(static_cast<std::size_t>(p), length, text);
            // A second hit later must not be taken for the first.
            if (static_cast<std::size_t>(p) + 2 * length <= size)
              bytes.replace(size - length, length, text);
          }
          const std::size_t expected = std::string_view(bytes).find(text);
          const auto range = std::make_unique<char[]>(size);
          std::copy(bytes.begin(), bytes.end(), range.get());
          const char* const hit = findText(range.get(), range.get() + size, text);
          SCOPED_TRACE(std::string(kernelTargetName()) + " length " + std::to_string(length) +
                       " size " + std::to_string(size) + " at " + std::to_string(p));
          if (expected == std::string_view::npos) {
            EXPECT_EQ(hit, nullptr);
          } else {
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(static_cast<std::size_t>(hit - range.get()), expected);
          }
        }
      }
    }
  }
  forceKernelTarget(0);
}

}  // namespace
}  // namespace sorvelin
