// The search of a large file in runs read by position on worker threads finds what the search
// on one thread finds, line for line and message for message.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "catalogue_opener.h"
#include "fakes.h"
#include "line_rules.h"
#include "line_scan_kernels.h"
#include "line_search.h"
#include "memory_source.h"
#include "walk_progress.h"

namespace sorvelin {
namespace {

using testing::CallLog;
using testing::FakeCatalogueList;
using testing::FakeResultList;
using testing::RecordingMessageBox;

using Lines = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

// What a search leaves: the rows, the boxes and how the walk ended.
struct Outcome {
  Lines rows;
  std::vector<std::string> messages;
  WalkEnd end = WalkEnd::kDone;

  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << outcome.rows.size() << " rows, end " << int(outcome.end) << ", messages:";
  for (const std::string& message : outcome.messages) out << " [" << message << "]";
  return out;
}

// How a search is made: the options of its walk and its own.
struct Way {
  WalkOptions walk;
  SearchOptions search;
};

Outcome searchWith(CatalogueOpener& opener, const std::vector<std::string>& names,
                   const std::string& text, Way way, ResultList* into = nullptr) {
  CallLog log;
  FakeCatalogueList list(names, log);
  FakeResultList fake(log);
  ResultList& results = into ? *into : fake;
  RecordingMessageBox messages(log);
  way.walk.opener = &opener;
  Outcome outcome;
  outcome.end = runLineSearch(list, SearchPattern{text}, results, messages, way.walk, way.search);
  outcome.rows = fake.lines;
  for (const testing::Message& message : messages.shown)
    outcome.messages.push_back(message.kind + ": " + message.text);
  return outcome;
}

// The search through the catalogue reader, on the calling thread.
Way oneThread() {
  Way way;
  way.search.workers = 0;
  way.search.runBytes = std::size_t(1) << 40;  // no file is large
  return way;
}

// Runs of `runBytes` on `workers` threads, with the lines found let ahead as by default, or
// as `foundBytesAhead` says: 1 begins no run while the lines of another wait to be appended.
Way inRuns(int workers, std::size_t runBytes,
           std::size_t foundBytesAhead = SearchOptions{}.foundBytesAhead) {
  Way way;
  way.search.workers = workers;
  way.search.runBytes = runBytes;
  way.search.foundBytesAhead = foundBytesAhead;
  return way;
}

// Lines of every shape the line rules tell apart, with the text now and then, joined by every
// kind of line end.
std::string mixedCatalogue(std::uint32_t seed, std::size_t lines, std::size_t longest) {
  std::mt19937 random(seed);
  const std::string pieces[] = {"ab", "a", "b", "|", ":\\", "\n", "x", "abab", "\r"};
  const std::string ends[] = {"\r\n", "\r\n", "\r\n", "\r", "\r\r\n", "\r\n\r\n"};
  std::string bytes;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t length = random() % (random() % 8 == 0 ? longest : 24);
    for (std::string line; line.size() < length;) {
      const std::string& piece = pieces[random() % std::size(pieces)];
      line += piece;
      if (line.size() >= length) bytes += line;
    }
    bytes += ends[random() % std::size(ends)];
  }
  if (random() % 2) bytes += "last ab line without an end";
  return bytes;
}

// Every kernel target, runs that end inside lines, CR LF pairs split across runs, lines longer
// than a run, empty texts and texts that no line can hold: the runs find what one thread finds.
TEST(ParallelSearch, FindsWhatOneThreadFindsOnEveryTarget) {
  std::string crLfSplit;  // CR LF pairs at every place against runs of 16 to 40 bytes
  for (int i = 0; i < 200; ++i) crLfSplit += std::string(std::size_t(i % 37), 'a') + "b\r\n";
  const Files files = {
      {"a.sorv", mixedCatalogue(1, 400, 300)},
      {"b.sorv", crLfSplit},
      {"c.sorv", "short ab\r\n"},
      {"d.sorv", std::string(5000, 'a') + "b\r\n" + std::string(3000, 'b') + "\r\nab"},
      {"e.sorv", mixedCatalogue(2, 300, 2000) + "\r"},
      {"f.sorv", ""},
      {"g.sorv",
       "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"},
  };
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  const std::string texts[] = {"ab", "", "a", "b\r", "\n", "ab|", "bab", std::string(40, 'a')};
  const std::size_t runSizes[] = {16, 17, 23, 40, 64, 1000};
  MemoryCatalogues opener(files);
  for (const std::int64_t target : kernelTargets()) {
    forceKernelTarget(target);
    SCOPED_TRACE(kernelTargetName());
    for (const std::string& text : texts) {
      SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes: " + text);
      const Outcome expected = searchWith(opener, names, text, oneThread());
      for (const std::size_t runBytes : runSizes) {
        SCOPED_TRACE("runs of " + std::to_string(runBytes));
        EXPECT_EQ(searchWith(opener, names, text, inRuns(3, runBytes)), expected);
        // No run begun while another's lines wait: the runs are searched one after the other.
        if (runBytes >= 64) {
          EXPECT_EQ(searchWith(opener, names, text, inRuns(3, runBytes, 1)), expected);
        }
        // On one processor, the runs read by the calling thread.
        EXPECT_EQ(searchWith(opener, names, text, inRuns(0, runBytes)), expected);
      }
    }
  }
  forceKernelTarget(0);
}

// Each file's lines stay together and in order, the large ones searched in runs and the small
// ones on the calling thread between them.
TEST(ParallelSearch, ManySmallFilesAmongLargeOnesKeepTheirOrder) {
  Files files;
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    const std::string name = std::string("f").append(std::to_string(1000 + i)) + ".sorv";
    files[name] = i % 50 == 7 ? mixedCatalogue(std::uint32_t(i), 200, 100)
                              : "ab " + name + "\r\nno\r\n" + name + " ab";
    names.push_back(name);
  }
  MemoryCatalogues opener(files);
  const Outcome expected = searchWith(opener, names, "ab", oneThread());
  ASSERT_GT(expected.rows.size(), 600u);
  EXPECT_EQ(searchWith(opener, names, "ab", inRuns(4, 64)), expected);
  EXPECT_EQ(searchWith(opener, names, "ab", inRuns(4, 64, 1)), expected);
}

// Among many small files searched side by side, a file missing, one holding a line longer than
// the limit and one that cannot be represented are reported in their place, as on one thread.
TEST(ParallelSearch, ManySmallFilesReportTheirProblemsInTheirPlace) {
  Files files;
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    const std::string name = std::string("f").append(std::to_string(100 + i)) + ".sorv";
    names.push_back(name);
    if (i == 5) continue;  // listed, not there
    files[name] = i == 9    ? "ab before\r\n" + std::string(3000, 'a') + "b\r\nab after\r\n"
                  : i == 30 ? mixedCatalogue(7, 300, 100)
                            : "ab " + name + "\r\n";
  }
  MemoryCatalogues opener(files);
  for (const std::size_t runBytes : {std::size_t(64), std::size_t(1) << 20}) {
    SCOPED_TRACE(runBytes);
    Way one = oneThread();
    Way runs = inRuns(3, runBytes);
    one.walk.maxLineBytes = runs.walk.maxLineBytes = 1000;
    one.walk.blockSize = runs.walk.blockSize = 100;
    const Outcome expected = searchWith(opener, names, "ab", one);
    ASSERT_EQ(expected.messages.size(), 2u);
    EXPECT_EQ(searchWith(opener, names, "ab", runs), expected);
  }
}

// A line longer than the limit is reported after the lines before it, as on one thread.
TEST(ParallelSearch, ALineLongerThanTheLimitIsReportedAfterTheLinesBefore) {
  const Files files = {{"a.sorv", "ab 1\r\nab 2\r\n" + std::string(20000, 'a') + "b\r\nab 4\r\n"},
                       {"b.sorv", "ab 5\r\n"}};
  MemoryCatalogues opener(files);
  Way one = oneThread();
  Way runs = inRuns(2, 100);
  one.walk.maxLineBytes = runs.walk.maxLineBytes = 1000;
  one.walk.blockSize = 100;  // a line is held to the limit only as it outgrows a read
  const Outcome expected = searchWith(opener, {"a.sorv", "b.sorv"}, "ab", one);
  ASSERT_EQ(expected.rows, (Lines{"ab 1", "ab 2", "ab 5"}));
  ASSERT_EQ(expected.messages.size(), 1u);
  EXPECT_EQ(searchWith(opener, {"a.sorv", "b.sorv"}, "ab", runs), expected);
}

// A file that a truncation cuts to `cutTo` bytes after `readsBefore` reads by position; a
// read that meets the cut copies zeros past it, as the kernel may copy a page it has zeroed,
// and the size tells the cut from then on.
class ShorteningSource : public ByteSource {
 public:
  ShorteningSource(std::string bytes, std::size_t cutTo, int readsBefore)
      : bytes_(std::move(bytes)), cutTo_(cutTo), readsLeft_(readsBefore) {}

  ssize_t read(char* into, std::size_t size) override {
    const ssize_t n = readAt(into, size, position_);
    if (n > 0) position_ += std::size_t(n);
    return n;
  }
  bool readsAt() const override { return true; }
  ssize_t readAt(char* into, std::size_t size, std::uint64_t offset) const override {
    const std::lock_guard<std::mutex> lock(mutex_);
    const bool cutNow = readsLeft_-- == 0;
    const std::size_t limit = cut_ ? cutTo_ : bytes_.size();
    cut_ = cut_ || cutNow;
    if (offset >= limit) return 0;
    const std::size_t n = std::min<std::size_t>(size, limit - offset);
    std::memcpy(into, bytes_.data() + offset, n);
    if (cutNow && offset + n > cutTo_) {
      const std::size_t zeroFrom = std::max<std::size_t>(cutTo_, offset);
      std::memset(into + (zeroFrom - offset), 0, offset + n - zeroFrom);
    }
    return static_cast<ssize_t>(n);
  }
  bool sized() const override { return true; }
  bool size(std::uint64_t& bytes) const override {
    const std::lock_guard<std::mutex> lock(mutex_);
    bytes = cut_ ? cutTo_ : bytes_.size();
    return true;
  }

 private:
  const std::string bytes_;
  const std::size_t cutTo_;
  mutable std::mutex mutex_;
  mutable int readsLeft_;
  mutable bool cut_ = false;
  std::size_t position_ = 0;
};

class ShorteningOpener : public CatalogueOpener {
 public:
  ShorteningOpener(std::string bytes, std::size_t cutTo, int readsBefore)
      : bytes_(std::move(bytes)), cutTo_(cutTo), readsBefore_(readsBefore) {}
  std::unique_ptr<ByteSource> open(const std::string& name, int& errnum) override {
    if (name != "a.sorv") return other_.open(name, errnum);
    return std::make_unique<ShorteningSource>(bytes_, cutTo_, readsBefore_);
  }
  std::uint64_t sizeOf(const std::string&) override { return bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t cutTo_;
  int readsBefore_;
  MemoryCatalogues other_{{{"b.sorv", "next 1\r\nnext 2"}}};
};

// Cut while its runs are read, a file gives its lines up to the cut in order and never a byte
// that was not in it; the message names the last line given, later runs are dropped and the
// next file is searched. With the cut before any read, the rows and messages are those of one
// thread.
TEST(ParallelSearch, AFileCutWhileSearchedGivesItsLinesUpToTheCut) {
  std::string bytes;
  Lines lines;
  for (int i = 0; i < 400; ++i) {
    lines.push_back("line " + std::to_string(i) + std::string(std::size_t(i % 13), '-'));
    bytes += lines.back() + (i % 3 ? "\r\n" : "\r");
  }
  for (const std::size_t cutTo : {std::size_t(0), std::size_t(1), std::size_t(500),
                                  bytes.size() / 2, bytes.size() / 2 + 1, bytes.size() - 3}) {
    for (const int readsBefore : {0, 3, 10}) {
      SCOPED_TRACE("cut to " + std::to_string(cutTo) + " after " + std::to_string(readsBefore));
      ShorteningOpener opener(bytes, cutTo, readsBefore);
      const Outcome outcome =
          searchWith(opener, {"a.sorv", "b.sorv"}, "", inRuns(3, 64, readsBefore == 3 ? 1 : 256));
      ASSERT_EQ(outcome.end, WalkEnd::kDone);
      ASSERT_EQ(outcome.messages.size(), 1u) << outcome;
      ASSERT_GE(outcome.rows.size(), 2u);
      const Lines own(outcome.rows.begin(), outcome.rows.end() - 2);
      EXPECT_EQ(Lines(outcome.rows.end() - 2, outcome.rows.end()), (Lines{"next 1", "next 2"}));
      ASSERT_LE(own.size(), lines.size());
      EXPECT_TRUE(std::equal(own.begin(), own.end(), lines.begin()));
      const std::string& message = outcome.messages[0];
      const std::size_t place = message.find(" after line ");
      if (own.empty()) {
        EXPECT_EQ(place, std::string::npos) << message;
      } else {
        ASSERT_NE(place, std::string::npos) << message;
        EXPECT_EQ(std::stoul(message.substr(place + 12)), own.size()) << message;
      }
      if (readsBefore == 0) {
        ShorteningOpener sequential(bytes, cutTo, 0);
        EXPECT_EQ(outcome, searchWith(sequential, {"a.sorv", "b.sorv"}, "", oneThread()));
      }
    }
  }
}

// A result list that asks the walk to stop once it holds `rows` rows.
class StoppingResults : public FakeResultList {
 public:
  StoppingResults(CallLog& log, WalkProgress& progress, std::size_t rows)
      : FakeResultList(log), progress_(progress), rows_(rows) {}
  void append(std::string_view line) override {
    FakeResultList::append(line);
    if (lines.size() == rows_) progress_.requestStop();
  }

 private:
  WalkProgress& progress_;
  std::size_t rows_;
};

// A search stopped part way keeps the rows found up to the stop, in order, and ends there.
TEST(ParallelSearch, AStoppedSearchKeepsItsRowsInOrder) {
  const Files files = {{"a.sorv", mixedCatalogue(3, 3000, 200)}, {"b.sorv", "ab\r\n"}};
  MemoryCatalogues opener(files);
  const Outcome all = searchWith(opener, {"a.sorv", "b.sorv"}, "a", oneThread());
  ASSERT_GT(all.rows.size(), 1000u);
  for (const std::size_t stopAt : {std::size_t(1), std::size_t(500), all.rows.size() - 1}) {
    for (const std::size_t foundBytesAhead : {std::size_t(1), SearchOptions{}.foundBytesAhead}) {
      SCOPED_TRACE("stopped at " + std::to_string(stopAt) + ", " + std::to_string(foundBytesAhead) +
                   " bytes ahead");
      CallLog log;
      WalkProgress progress;
      StoppingResults results(log, progress, stopAt);
      Way way = inRuns(4, 200, foundBytesAhead);
      way.walk.progress = &progress;
      const Outcome outcome = searchWith(opener, {"a.sorv", "b.sorv"}, "a", way, &results);
      EXPECT_EQ(outcome.end, WalkEnd::kCancelled);
      ASSERT_GE(results.lines.size(), stopAt);
      ASSERT_LT(results.lines.size(), all.rows.size());
      EXPECT_TRUE(std::equal(results.lines.begin(), results.lines.end(), all.rows.begin()));
    }
  }
}

// The line ends are counted as the text is sought, on every target and for every kind of text.
TEST(ParallelSearch, TheSearchCountsTheLineEndsItPasses) {
  for (const std::int64_t target : kernelTargets()) {
    forceKernelTarget(target);
    SCOPED_TRACE(kernelTargetName());
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
      const std::string lineRun = mixedCatalogue(seed, 100 + seed * 50, 600);
      for (const std::string text : {"ab", "", "\r", "b", "zz", "abab|"}) {
        const std::uint64_t counted = forEachMatchingLine(lineRun, text, [](std::string_view) {});
        EXPECT_EQ(counted, std::uint64_t(std::count(lineRun.begin(), lineRun.end(), '\r')))
            << "seed " << seed << ", text " << text;
      }
    }
  }
  forceKernelTarget(0);
}

}  // namespace
}  // namespace sorvelin
