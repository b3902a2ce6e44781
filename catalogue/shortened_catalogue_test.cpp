// A catalogue file cut short while a conversion or a search reads it: only the whole lines
// that were in the file are converted or found, and the warning says after which line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue_reader.h"
#include "conversion.h"
#include "disclib_format.h"
#include "fakes.h"
#include "line_rules.h"
#include "line_search.h"
#include "message_texts.h"
#include "temp_dir.h"

namespace sorvelin {
namespace {

using testing::CallLog;
using testing::FakeCatalogueList;
using testing::FakeResultList;
using testing::Message;
using testing::readFile;
using testing::RecordingMessageBox;
using testing::TempWorkingDir;
using testing::writeFile;

// Runs `cut` the first time it is called, and never again.
class CutOnce {
 public:
  explicit CutOnce(std::function<void()> cut) : cut_(std::move(cut)) {}
  void operator()() {
    if (auto cut = std::exchange(cut_, nullptr)) cut();
  }

 private:
  std::function<void()> cut_;
};

// Cuts the file when the first catalogue line is reported, while its run is being converted.
class CuttingMessageBox : public RecordingMessageBox {
 public:
  CuttingMessageBox(CallLog& log, CutOnce cut) : RecordingMessageBox(log), cut_(std::move(cut)) {}
  void plain(std::string_view text) override {
    cut_();
    RecordingMessageBox::plain(text);
  }

 private:
  CutOnce cut_;
};

// Cuts the file when the first line is found, while its run is being searched.
class CuttingResultList : public FakeResultList {
 public:
  CuttingResultList(CallLog& log, CutOnce cut) : FakeResultList(log), cut_(std::move(cut)) {}
  void append(std::string_view line) override {
    cut_();
    FakeResultList::append(line);
  }

 private:
  CutOnce cut_;
};

struct CutCase {
  std::string name;
  std::size_t cut;  // the file's new size
  bool atLineEnd;
};

class ShortenedCatalogueTest : public ::testing::Test {
 protected:
  ShortenedCatalogueTest() {
    // The first line fails the Disclib bar check; every line holds "Holiday".
    bytes_ = "Holiday|B D:\\x\r\n";
    while (bytes_.size() < 1024 * 1024) bytes_ += "Holiday|label|C:\\some\\path|12345|2004\r\n";
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t run = CatalogueReader::kBlockSize;
    cuts_ = {
        {"at a page boundary inside a line, past the run being used",
         pageInsideALine(2 * run, page), false},
        {"at a line end past the run being used", bytes_.find("\r\n", 2 * run) + 2, true},
        {"at a page boundary inside the run being used", pageInsideALine(run / 4, page), false}};
  }

  // The first page boundary from `from` on that lies inside a line.
  std::size_t pageInsideALine(std::size_t from, std::size_t page) const {
    std::size_t at = (from + page - 1) / page * page;
    while (bytes_[at - 1] == '\n') at += page;
    return at;
  }

  // The number of lines that ended before `cut` or were handed out in the first run, before
  // the file was cut.
  std::size_t wholeLines(std::size_t cut) const {
    const std::size_t firstRunEnd = bytes_.rfind('\r', CatalogueReader::kBlockSize - 1) + 1;
    return static_cast<std::size_t>(
        std::count(bytes_.begin(), bytes_.begin() + std::max(cut, firstRunEnd), '\r'));
  }

  // The first `lines` lines of the catalogue, with their line ends.
  std::string firstLines(std::size_t lines) const {
    std::size_t end = 0;
    for (std::size_t i = 0; i < lines; ++i) end = bytes_.find("\r\n", end) + 2;
    return bytes_.substr(0, end);
  }

  Message readWarning(std::size_t lines) const {
    return {"warning",
            "Cannot read catalogue file \"a.sorv\" after line " + std::to_string(lines) +
                ": Input/output error",
            ""};
  }

  void convert(MessageBox& messages) {
    FakeCatalogueList list({"a.sorv"}, log_);
    runConversion(list, messages, DisclibFormat());
  }

  CutOnce cutTo(std::size_t size) {
    return CutOnce([size] { ASSERT_EQ(::truncate("a.sorv", off_t(size)), 0); });
  }

  TempWorkingDir dir_;
  CallLog log_;
  std::string bytes_;
  std::vector<CutCase> cuts_;
};

TEST_F(ShortenedCatalogueTest, ConversionConvertsOnlyTheWholeLinesThatWereInTheFile) {
  for (const CutCase& c : cuts_) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(bytes_[c.cut - 1] == '\n', c.atLineEnd);
    const std::size_t lines = wholeLines(c.cut);
    writeFile("a.sorv", firstLines(lines));
    RecordingMessageBox uncut(log_);
    convert(uncut);
    const std::string expected = readFile("import_disclib.txt");

    writeFile("a.sorv", bytes_);
    CuttingMessageBox messages(log_, cutTo(c.cut));
    convert(messages);
    EXPECT_EQ(readFile("import_disclib.txt"), expected);
    EXPECT_EQ(messages.shown,
              (std::vector<Message>{{"plain", std::string(kBarCheckFailedText), ""},
                                    readWarning(lines),
                                    {"information", conversionResultText(0), "Log"}}));
  }
}

TEST_F(ShortenedCatalogueTest, SearchFindsOnlyTheWholeLinesThatWereInTheFile) {
  for (const CutCase& c : cuts_) {
    SCOPED_TRACE(c.name);
    const std::size_t lines = wholeLines(c.cut);
    writeFile("a.sorv", bytes_);
    FakeCatalogueList list({"a.sorv"}, log_);
    CuttingResultList results(log_, cutTo(c.cut));
    RecordingMessageBox messages(log_);
    runLineSearch(list, SearchPattern{"Holiday"}, results, messages);
    EXPECT_EQ(results.lines, testing::referenceLines(firstLines(lines)));
    EXPECT_EQ(messages.shown, std::vector<Message>{readWarning(lines)});
  }
}

}  // namespace
}  // namespace sorvelin
