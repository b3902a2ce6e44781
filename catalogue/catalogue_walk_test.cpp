/*
 * Exercises the catalogue walk from start index -1 against a fake list and a recording message
 * box, mostly with real files in a temporary working directory. The fake list logs its calls to a
 * shared log, so a test can check the order of list calls as well as the lines handed over. Most
 * tests go through walkLines(), which splits each run into lines; the last one calls
 * walkCatalogueRuns() directly, because it checks whole runs and their origin.
 */
#include "catalogue_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "line_run.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace sorvelin {
namespace {

using testing::CallLog;
using testing::FakeCatalogueList;
using testing::Message;
using testing::RecordingMessageBox;
using testing::TempWorkingDir;
using testing::writeFile;

// Hands every catalogue line of the walk, without its line end, to `onLine`, which returns false
// to end the walk.
template <class OnLine>
WalkEnd walkLines(CatalogueList& list, MessageBox& messages, OnLine&& onLine) {
  // A run can hold several lines, so forEachLine() splits it, and its result goes back to the
  // walk. That is how a false from `onLine` ends the whole walk and not just the current run.
  return walkCatalogueRuns(list, -1, messages, [&](std::string_view lineRun, const RunOrigin&) {
    return forEachLine(lineRun, onLine);
  });
}

class CatalogueWalkTest : public ::testing::Test {
 protected:
  // Walks `names` from the start index -1 and records every line, tagged with the entry
  // selected while it was handed over.
  std::vector<std::string> walk(std::vector<std::string> names) {
    // Kept in the fixture so that a test can still ask which entry is selected after the walk has
    // returned.
    list_ = std::make_unique<FakeCatalogueList>(std::move(names), log_);
    std::vector<std::string> lines;
    walkLines(*list_, messages_, [&](std::string_view line) {
      lines.push_back(list_->selectedName() + ": " + std::string(line));
      return true;
    });
    return lines;
  }

  TempWorkingDir dir_;
  // Must stay declared before `messages_`, which is constructed from it.
  CallLog log_;
  RecordingMessageBox messages_{log_};
  std::unique_ptr<FakeCatalogueList> list_;
};

TEST_F(CatalogueWalkTest, HandsOverEveryLineOfEveryFileInListOrder) {
  writeFile("a.sorv", "a1\r\na2");
  writeFile("B.sorv", "");
  writeFile("c.SORV", "c1\r\n");
  // The last line of a.sorv counts although it has no line end, while the empty B.sorv yields no
  // line at all.
  EXPECT_EQ(walk({"a.sorv", "B.sorv", "c.SORV"}),
            (std::vector<std::string>{"a.sorv: a1", "a.sorv: a2", "c.SORV: c1"}));
  EXPECT_EQ(list_->selected(), 2);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(CatalogueWalkTest, SelectsEachEntryAndReadsTheCountOnEveryPass) {
  writeFile("a.sorv", "x");
  writeFile("b.sorv", "");
  FakeCatalogueList list({"a.sorv", "b.sorv"}, log_);
  // Calls walkLines() directly because walk() asks for selectedName() on each line, which would
  // add entries to the log compared below.
  walkLines(list, messages_, [&](std::string_view) {
    log_.push_back("line");
    return true;
  });
  // The count is read before each selection and once more after the last entry, which ends the
  // walk. The empty b.sorv is still selected and named, but logs no "line".
  EXPECT_EQ(log_, (CallLog{"count", "select 0", "selectedName", "line", "count", "select 1",
                           "selectedName", "count"}));
}

TEST_F(CatalogueWalkTest, EmptyListOpensNothing) {
  EXPECT_TRUE(walk({}).empty());
  EXPECT_EQ(log_, CallLog{"count"});
}

TEST_F(CatalogueWalkTest, FileThatCannotBeReadIsReportedAndTheWalkGoesOn) {
  writeFile("a.sorv", "a1");
  // A directory under a catalogue name gives a second kind of failure, besides the missing file.
  ASSERT_EQ(::mkdir("dir.sorv", 0755), 0);
  writeFile("z.sorv", "z1");
  EXPECT_EQ(walk({"a.sorv", "gone.sorv", "dir.sorv", "z.sorv"}),
            (std::vector<std::string>{"a.sorv: a1", "z.sorv: z1"}));
  EXPECT_EQ(
      messages_.shown,
      (std::vector<Message>{
          {"warning", R"(Cannot read catalogue file "gone.sorv": No such file or directory)", ""},
          {"warning", R"(Cannot read catalogue file "dir.sorv": Is a directory)", ""}}));
  EXPECT_EQ(list_->selected(), 3);
}

TEST_F(CatalogueWalkTest, FileWithoutReadPermissionIsReported) {
  // Run without privileges because root can read a file whatever its mode bits say.
  testing::runUnprivileged([&] {
    writeFile("locked.sorv", "secret");
    ASSERT_EQ(::chmod("locked.sorv", 0), 0);
    EXPECT_TRUE(walk({"locked.sorv"}).empty());
    EXPECT_EQ(
        messages_.shown,
        (std::vector<Message>{
            {"warning", R"(Cannot read catalogue file "locked.sorv": Permission denied)", ""}}));
  });
}

TEST_F(CatalogueWalkTest, StepCanEndTheWalk) {
  writeFile("a.sorv", "a1\r\na2");
  writeFile("b.sorv", "b1");
  FakeCatalogueList list({"a.sorv", "b.sorv"}, log_);
  std::vector<std::string> lines;
  EXPECT_EQ(walkLines(list, messages_,
                      [&](std::string_view line) {
                        lines.emplace_back(line);
                        return false;
                      }),
            WalkEnd::kStopped);
  // The false returned for a1 keeps back both a2, in the same file, and the whole of b.sorv, so
  // entry 0 stays selected.
  EXPECT_EQ(lines, std::vector<std::string>{"a1"});
  EXPECT_EQ(list.selected(), 0);
}

}  // namespace
}  // namespace sorvelin

namespace sorvelin {
namespace {

// The opener a walk is given is the one it reads through, and each run comes with its file's
// name and how far the walk has come over every file so far.
TEST(CatalogueWalkOpener, ReadsThroughTheOpenerAndTellsHowFarItHasCome) {
  using testing::CallLog;
  CallLog log;
  testing::FakeCatalogueList list({"a.sorv", "gone.sorv", "b.sorv"}, log);
  testing::RecordingMessageBox messages(log);
  MemoryCatalogues catalogues({{"a.sorv", "one\r\ntwo\r\n"}, {"b.sorv", "three"}});
  std::vector<std::string> runs;
  WalkOptions options;
  options.opener = &catalogues;
  const WalkEnd end = walkCatalogueRuns(
      list, -1, messages,
      [&](std::string_view lineRun, const RunOrigin& origin) {
        runs.push_back(std::string(origin.fileName) + " walk " + std::to_string(origin.walkDone) +
                       ": " + std::string(lineRun));
        return true;
      },
      options);
  EXPECT_EQ(end, WalkEnd::kDone);
  // walkDone counts bytes, line ends included: a.sorv gives 3 + 2 + 3 + 2 = 10, gone.sorv adds
  // nothing, and the 5 of b.sorv make 15.
  EXPECT_EQ(runs,
            (std::vector<std::string>{"a.sorv walk 10: one\r\ntwo\r\n", "b.sorv walk 15: three"}));
  EXPECT_EQ(
      messages.shown,
      (std::vector<testing::Message>{
          {"warning", "Cannot read catalogue file \"gone.sorv\": No such file or directory", ""}}));
}

}  // namespace
}  // namespace sorvelin
