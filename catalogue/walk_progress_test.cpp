#include "walk_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_walk.h"
#include "conversion.h"
#include "disclib_format.h"
#include "fakes.h"
#include "line_search.h"
#include "temp_dir.h"

namespace sorvelin {
namespace {

using testing::CallLog;
using testing::FakeCatalogueList;
using testing::Message;
using testing::RecordingMessageBox;
using testing::StoppingMessageBox;

std::string describe(const WalkProgress::Snapshot& now) {
  return now.fileName + " " + std::to_string(now.done) + "/" + std::to_string(now.total);
}

// Lines of `lineBytes` each (CR LF included) until `bytes` are filled, every one holding
// `text`; long enough for several runs of the reader.
std::string linesHolding(std::string_view text, std::size_t bytes) {
  std::string line = "disc|label|C:\\" + std::string(text);
  line.resize(98, 'x');
  line += "\r\n";
  std::string lines;
  while (lines.size() < bytes) lines += line;
  return lines;
}

WalkOptions readingFrom(CatalogueOpener& opener, WalkProgress& progress) {
  WalkOptions options;
  options.opener = &opener;
  options.progress = &progress;
  return options;
}

WalkOptions stoppedBy(WalkProgress& progress) {
  WalkOptions options;
  options.progress = &progress;
  return options;
}

// The walk measures what is to come (missing files count nothing), names each file as it
// enters it and tells how far it has read after each run.
TEST(WalkProgress, TellsTheTotalTheFileAndTheBytesDone) {
  CallLog log;
  FakeCatalogueList list({"skipped.sorv", "a.sorv", "gone.sorv", "b.sorv"}, log);
  RecordingMessageBox messages(log);
  MemoryCatalogues catalogues(
      {{"skipped.sorv", "not walked"}, {"a.sorv", "one\r\ntwo\r\n"}, {"b.sorv", "three"}});
  WalkProgress progress;
  std::vector<std::string> seen;
  walkCatalogueRuns(
      list, 0, messages,
      [&](std::string_view, const RunOrigin&) {
        seen.push_back(describe(progress.snapshot()));
        return true;
      },
      readingFrom(catalogues, progress));
  seen.push_back(describe(progress.snapshot()));
  EXPECT_EQ(seen, (std::vector<std::string>{"a.sorv 0/15", "b.sorv 10/15", "b.sorv 15/15"}));
}

// A stop asked for while a run is used ends the walk before the next run and the next file.
TEST(WalkProgress, AStopEndsTheWalkBeforeTheNextRun) {
  CallLog log;
  FakeCatalogueList list({"a.sorv", "b.sorv"}, log);
  RecordingMessageBox messages(log);
  MemoryCatalogues catalogues(
      {{"a.sorv", linesHolding("a", 3 * CatalogueReader::kBlockSize)}, {"b.sorv", "three"}});
  WalkProgress progress;
  int runs = 0;
  const WalkEnd end = walkCatalogueRuns(
      list, -1, messages,
      [&](std::string_view, const RunOrigin&) {
        ++runs;
        progress.requestStop();
        return true;
      },
      readingFrom(catalogues, progress));
  EXPECT_EQ(end, WalkEnd::kCancelled);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(list.selected(), 0);
  EXPECT_TRUE(messages.shown.empty());
}

// Cancelled part way, a conversion reports no result, keeps the earlier import file and leaves
// no other file behind.
TEST(WalkProgress, ACancelledConversionKeepsTheEarlierImportFile) {
  testing::TempWorkingDir dir;
  // The first line fails the bar check, so its box comes before the first run is done.
  testing::writeFile("a.sorv",
                     "d|l C:\\x\r\n" + linesHolding("a", 3 * CatalogueReader::kBlockSize));
  testing::writeFile("import_disclib.txt", "earlier");
  CallLog log;
  FakeCatalogueList list({"a.sorv"}, log);
  WalkProgress progress;
  StoppingMessageBox messages(log, progress);
  EXPECT_EQ(runConversion(list, messages, DisclibFormat(), stoppedBy(progress)),
            WalkEnd::kCancelled);
  EXPECT_EQ(messages.shown,
            (std::vector<Message>{{"plain", std::string(kBarCheckFailedText), ""}}));
  EXPECT_EQ(testing::readFile("import_disclib.txt"), "earlier");
  EXPECT_EQ(testing::directoryEntries(),
            (std::vector<std::string>{"a.sorv", "import_disclib.txt"}));
}

// A list that asks the walk to stop once it has been walked to its end: when the walk looks
// for an entry after the selected last one.
class StoppingAtTheEndList : public FakeCatalogueList {
 public:
  StoppingAtTheEndList(std::vector<std::string> names, CallLog& log, WalkProgress& progress)
      : FakeCatalogueList(std::move(names), log), progress_(progress) {}
  int count() const override {
    const int entries = FakeCatalogueList::count();
    if (selected() == entries - 1) progress_.requestStop();
    return entries;
  }

 private:
  WalkProgress& progress_;
};

// A message box that asks for a stop as the result is shown, and notes whether it was taken.
class StoppingAtTheResultBox : public RecordingMessageBox {
 public:
  StoppingAtTheResultBox(CallLog& log, WalkProgress& progress)
      : RecordingMessageBox(log), progress_(progress) {}
  void information(std::string_view text, std::string_view title) override {
    stopTaken = progress_.requestStop();
    RecordingMessageBox::information(text, title);
  }
  bool stopTaken = true;

 private:
  WalkProgress& progress_;
};

// A stop that comes after the last line is converted, before the new file takes the name,
// still keeps the earlier file and reports nothing; one that comes after is refused, and the
// result is reported with the new file in place. There is no third outcome.
TEST(WalkProgress, AConversionEitherStopsOrFinishes) {
  testing::TempWorkingDir dir;
  testing::writeFile("a.sorv", "d|l|C:\\x|1|d\r\n");
  testing::writeFile("import_disclib.txt", "earlier");
  {
    CallLog log;
    WalkProgress progress;
    StoppingAtTheEndList list({"a.sorv"}, log, progress);
    RecordingMessageBox messages(log);
    EXPECT_EQ(runConversion(list, messages, DisclibFormat(), stoppedBy(progress)),
              WalkEnd::kCancelled);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(testing::readFile("import_disclib.txt"), "earlier");
    EXPECT_EQ(testing::directoryEntries(),
              (std::vector<std::string>{"a.sorv", "import_disclib.txt"}));
  }
  {
    CallLog log;
    WalkProgress progress;
    FakeCatalogueList list({"a.sorv"}, log);
    StoppingAtTheResultBox messages(log, progress);
    EXPECT_EQ(runConversion(list, messages, DisclibFormat(), stoppedBy(progress)), WalkEnd::kDone);
    EXPECT_FALSE(messages.stopTaken);
    EXPECT_FALSE(progress.stopRequested());
    EXPECT_TRUE(progress.snapshot().finishing);
    EXPECT_EQ(messages.shown, (std::vector<Message>{{"information", " 0 Entry not converted",
                                                     std::string(kResultTitle)}}));
    EXPECT_EQ(testing::readFile("import_disclib.txt"), "\"d\"|l|\\x|1|d\r\n");
  }
}

// A stop asked for first is taken, and the point of no return is then not passed.
TEST(WalkProgress, AStopTakenFirstKeepsTheOperationFromFinishing) {
  WalkProgress progress;
  EXPECT_TRUE(progress.requestStop());
  EXPECT_TRUE(progress.requestStop());
  EXPECT_FALSE(progress.passPointOfNoReturn());
  EXPECT_TRUE(progress.stopRequested());
  EXPECT_FALSE(progress.snapshot().finishing);
}

// A result list that asks the walk to stop at its first line.
class StoppingResultList : public testing::FakeResultList {
 public:
  StoppingResultList(CallLog& log, WalkProgress& progress)
      : FakeResultList(log), progress_(progress) {}
  void append(std::string_view line) override {
    FakeResultList::append(line);
    progress_.requestStop();
  }

 private:
  WalkProgress& progress_;
};

// Cancelled part way, a search keeps the lines it found in the runs it had taken.
TEST(WalkProgress, ACancelledSearchKeepsTheLinesFound) {
  const std::string first = "disc|label|C:\\hit one\r\nno\r\ndisc|label|C:\\hit two\r\n";
  CallLog log;
  FakeCatalogueList list({"a.sorv", "b.sorv"}, log);
  RecordingMessageBox messages(log);
  MemoryCatalogues catalogues({{"a.sorv", first}, {"b.sorv", "hit three\r\n"}});
  WalkProgress progress;
  StoppingResultList results(log, progress);
  EXPECT_EQ(runLineSearch(list, SearchPattern{"hit"}, results, messages,
                          readingFrom(catalogues, progress)),
            WalkEnd::kCancelled);
  EXPECT_EQ(results.lines,
            (std::vector<std::string>{"disc|label|C:\\hit one", "disc|label|C:\\hit two"}));
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace sorvelin
