// A conversion whose large catalogue files are converted on worker threads: the same import
// file and the same calls, in the same order and on the calling thread, as one converted
// on the calling thread alone; and its cancel, its failures and a file cut short while read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "cdcat_format.h"
#include "conversion.h"
#include "disclib_format.h"
#include "fakes.h"
#include "file_size_limit.h"
#include "message_texts.h"
#include "process_signals.h"
#include "temp_dir.h"

namespace sorvelin {
namespace {

using testing::CallLog;
using testing::directoryEntries;
using testing::FakeCatalogueList;
using testing::Message;
using testing::readFile;
using testing::RecordingMessageBox;
using testing::StoppingMessageBox;
using testing::TempWorkingDir;
using testing::writeFile;

// Records the calls a conversion makes and whether each came from the thread that created it.
class ThreadCheckingList : public FakeCatalogueList {
 public:
  using FakeCatalogueList::FakeCatalogueList;
  int count() const override {
    check();
    return FakeCatalogueList::count();
  }
  void select(int index) override {
    check();
    FakeCatalogueList::select(index);
  }
  std::string selectedName() const override {
    check();
    return FakeCatalogueList::selectedName();
  }
  mutable int otherThreadCalls = 0;

 private:
  void check() const { otherThreadCalls += std::this_thread::get_id() != owner_; }
  std::thread::id owner_ = std::this_thread::get_id();
};

class LineRecordingMessageBox : public RecordingMessageBox {
 public:
  using RecordingMessageBox::RecordingMessageBox;
  void plainAboutLine(std::string_view fileName, std::uint64_t line,
                      std::string_view text) override {
    otherThreadCalls += std::this_thread::get_id() != owner_;
    aboutLines.push_back(std::string(fileName) + ":" + std::to_string(line));
    RecordingMessageBox::plainAboutLine(fileName, line, text);
  }
  void plain(std::string_view text) override {
    otherThreadCalls += std::this_thread::get_id() != owner_;
    RecordingMessageBox::plain(text);
  }
  void warning(std::string_view text) override {
    otherThreadCalls += std::this_thread::get_id() != owner_;
    RecordingMessageBox::warning(text);
  }
  void information(std::string_view text, std::string_view title) override {
    otherThreadCalls += std::this_thread::get_id() != owner_;
    RecordingMessageBox::information(text, title);
  }

  std::vector<std::string> aboutLines;
  int otherThreadCalls = 0;

 private:
  std::thread::id owner_ = std::this_thread::get_id();
};

// About `bytes` of catalogue lines of every kind a conversion tells apart, of varied lengths,
// with CR LF and lone CR line ends: convertible, failing the Disclib bar check, without a bar
// or a drive marker, empty.
std::string mixedLines(std::uint32_t seed, std::size_t bytes) {
  std::string lines;
  std::uint32_t state = seed;
  const auto next = [&] { return state = state * 1664525u + 1013904223u, state >> 8; };
  while (lines.size() < bytes) {
    const std::uint32_t kind = next() % 16;
    const std::string path(next() % 90, static_cast<char>('a' + next() % 26));
    if (kind == 0) {
      lines += "disc|B D:\\" + path;  // fails the bar check
    } else if (kind == 1) {
      lines += "no bar or marker " + path;
    } else if (kind == 2) {
      // empty
    } else {
      lines += "disc" + std::to_string(kind) + "|label|C:\\" + path + "|" + std::to_string(next());
    }
    lines += next() % 8 == 0 ? "\r" : "\r\n";
  }
  return lines;
}

struct Converted {
  std::string importFile;
  CallLog log;
  std::vector<Message> shown;
  std::vector<std::string> aboutLines;
  WalkEnd end = WalkEnd::kFailed;
};

Converted convert(const ImportFormat& format, const std::vector<std::string>& names, int workers,
                  std::size_t block = 16 * 1024) {
  Converted run;
  ThreadCheckingList list(names, run.log);
  LineRecordingMessageBox messages(run.log);
  ConversionOptions conversion;
  conversion.workers = workers;
  conversion.parallelBlockSize = block;
  run.end = runConversion(list, messages, format, {}, nullptr, conversion);
  EXPECT_EQ(list.otherThreadCalls, 0);
  EXPECT_EQ(messages.otherThreadCalls, 0);
  run.importFile = readFile(std::string(format.fileName()));
  run.shown = messages.shown;
  run.aboutLines = messages.aboutLines;
  return run;
}

TEST(ParallelConversion, GivesTheBytesAndCallsOfAConversionOnOneThread) {
  TempWorkingDir dir;
  // Large files (many runs), a small one between them, an empty and a missing one, and a last
  // line without a line end.
  writeFile("a.sorv", mixedLines(1, 300 * 1024));
  writeFile("b.sorv", mixedLines(2, 2000));
  writeFile("c.sorv", "");
  writeFile("d.sorv", mixedLines(3, 200 * 1024) + "last|l|C:\\x");
  writeFile("e.sorv", mixedLines(4, 100 * 1024));
  const std::vector<std::string> names = {"a.sorv",    "b.sorv", "c.sorv",
                                          "gone.sorv", "d.sorv", "e.sorv"};
  const CdCatFormat cdcat;
  const DisclibFormat disclib;
  for (const ImportFormat* format :
       {static_cast<const ImportFormat*>(&cdcat), static_cast<const ImportFormat*>(&disclib)}) {
    const Converted alone = convert(*format, names, 0);
    ASSERT_EQ(alone.end, WalkEnd::kDone);
    for (const int workers : {1, 2, 4}) {
      for (const std::size_t block : {std::size_t{4096}, std::size_t{16 * 1024}}) {
        SCOPED_TRACE(std::string(format->fileName()) + ", workers " + std::to_string(workers) +
                     ", runs of " + std::to_string(block));
        const Converted parallel = convert(*format, names, workers, block);
        EXPECT_EQ(parallel.end, WalkEnd::kDone);
        EXPECT_TRUE(parallel.importFile == alone.importFile);
        EXPECT_EQ(parallel.log, alone.log);
        EXPECT_EQ(parallel.shown, alone.shown);
        EXPECT_EQ(parallel.aboutLines, alone.aboutLines);
      }
    }
  }
  // The Disclib boxes name lines of every large file, past the first runs.
  const Converted disclibRun = convert(disclib, names, 2);
  EXPECT_GT(disclibRun.aboutLines.size(), 100u);
  EXPECT_EQ(directoryEntries(),
            (std::vector<std::string>{"a.sorv", "b.sorv", "c.sorv", "d.sorv", "e.sorv",
                                      "import_cdcat.txt", "import_disclib.txt"}));
}

TEST(ParallelConversion, ACancelEndsItPromptlyAndKeepsTheEarlierImportFile) {
  TempWorkingDir dir;
  // One failing line first: its run's box stops the conversion; the rest fail no check.
  std::string lines = "d|l C:\\x\r\n";
  while (lines.size() < 4 * 1024 * 1024) lines += "disc|label|C:\\some\\path\\file.ext|1\r\n";
  writeFile("a.sorv", lines);
  writeFile("b.sorv", lines);
  writeFile("import_disclib.txt", "earlier");
  CallLog log;
  FakeCatalogueList list({"a.sorv", "b.sorv"}, log);
  WalkProgress progress;
  StoppingMessageBox messages(log, progress);
  WalkOptions options;
  options.progress = &progress;
  ConversionOptions conversion;
  conversion.workers = 2;
  conversion.parallelBlockSize = 16 * 1024;
  EXPECT_EQ(runConversion(list, messages, DisclibFormat(), options, nullptr, conversion),
            WalkEnd::kCancelled);
  EXPECT_EQ(messages.shown,
            (std::vector<Message>{{"plain", std::string(kBarCheckFailedText), ""}}));
  EXPECT_EQ(list.selected(), 0);
  // Told after the first run, well before the file's end.
  EXPECT_LT(progress.snapshot().done, 1024u * 1024);
  EXPECT_EQ(readFile("import_disclib.txt"), "earlier");
  EXPECT_EQ(directoryEntries(),
            (std::vector<std::string>{"a.sorv", "b.sorv", "import_disclib.txt"}));
}

TEST(ParallelConversion, AFullDiskIsOneErrorAndKeepsTheEarlierImportFile) {
  TempWorkingDir dir;
  writeFile("a.sorv", mixedLines(5, 2 * 1024 * 1024));
  writeFile("import_disclib.txt", "earlier");
  CallLog log;
  FakeCatalogueList list({"a.sorv"}, log);
  RecordingMessageBox messages(log);
  ConversionOptions conversion;
  conversion.workers = 2;
  conversion.parallelBlockSize = 16 * 1024;
  {
    prepareProcessSignals();
    testing::FileSizeLimit limit(64 * 1024);
    EXPECT_EQ(runConversion(list, messages, DisclibFormat(), {}, nullptr, conversion),
              WalkEnd::kFailed);
  }
  ASSERT_FALSE(messages.shown.empty());
  // The boxes of the runs written before the disk filled, then the one error.
  EXPECT_EQ(
      messages.shown.back(),
      (Message{"error", "Cannot write import file \"import_disclib.txt\": File too large", ""}));
  for (std::size_t i = 0; i + 1 < messages.shown.size(); ++i)
    EXPECT_EQ(messages.shown[i].kind, "plain");
  EXPECT_EQ(readFile("import_disclib.txt"), "earlier");
  EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"a.sorv", "import_disclib.txt"}));
}

// Runs out of memory while converting the runs holding "boom".
class FailingFormat : public CdCatFormat {
 public:
  void convertRun(std::string_view run, LineScanner& scanner, ConvertedRun& out) const override {
    if (run.find("boom") != std::string_view::npos) throw std::bad_alloc();
    CdCatFormat::convertRun(run, scanner, out);
  }
};

TEST(ParallelConversion, AWorkerOutOfMemoryIsThrownOnTheCallingThread) {
  TempWorkingDir dir;
  writeFile("a.sorv", mixedLines(6, 256 * 1024) + "boom|l|C:\\x\r\n" + mixedLines(7, 256 * 1024));
  writeFile("import_cdcat.txt", "earlier");
  CallLog log;
  FakeCatalogueList list({"a.sorv"}, log);
  RecordingMessageBox messages(log);
  ConversionOptions conversion;
  conversion.workers = 3;
  conversion.parallelBlockSize = 16 * 1024;
  EXPECT_THROW(runConversion(list, messages, FailingFormat(), {}, nullptr, conversion),
               std::bad_alloc);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(readFile("import_cdcat.txt"), "earlier");
  EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"a.sorv", "import_cdcat.txt"}));
}

// Cuts the file at the first box, while the reader is still far from the cut.
class CuttingMessageBox : public RecordingMessageBox {
 public:
  CuttingMessageBox(CallLog& log, std::size_t size) : RecordingMessageBox(log), size_(size) {}
  void plain(std::string_view text) override {
    if (size_ != 0) {
      EXPECT_EQ(::truncate("a.sorv", off_t(size_)), 0);
    }
    size_ = 0;
    RecordingMessageBox::plain(text);
  }

 private:
  std::size_t size_;
};

TEST(ParallelConversion, AFileCutShortGivesOnlyTheWholeLinesThatWereInIt) {
  TempWorkingDir dir;
  // Far more than the runs the pipeline holds: the cut comes before the reader gets there.
  std::string bytes = "Holiday|B D:\\x\r\n";
  while (bytes.size() < 4 * 1024 * 1024) bytes += "Holiday|label|C:\\some\\path|12345|2004\r\n";
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::size_t insideALine = 2 * 1024 * 1024;
  while (bytes[insideALine - 1] == '\n' || bytes[insideALine - 1] == '\r') insideALine += page;
  for (const std::size_t cut : {insideALine, bytes.find("\r\n", 3 * 1024 * 1024) + 2}) {
    SCOPED_TRACE(cut);
    const std::size_t wholeLines = bytes.rfind("\r\n", cut - 2) + 2;
    const std::string kept = bytes.substr(0, wholeLines);
    const auto lines = static_cast<std::size_t>(std::count(kept.begin(), kept.end(), '\r'));
    writeFile("a.sorv", kept);
    const Converted expected = convert(DisclibFormat(), {"a.sorv"}, 0);

    writeFile("a.sorv", bytes);
    CallLog log;
    FakeCatalogueList list({"a.sorv"}, log);
    CuttingMessageBox messages(log, cut);
    ConversionOptions conversion;
    conversion.workers = 2;
    conversion.parallelBlockSize = 16 * 1024;
    EXPECT_EQ(runConversion(list, messages, DisclibFormat(), {}, nullptr, conversion),
              WalkEnd::kDone);
    EXPECT_TRUE(readFile("import_disclib.txt") == expected.importFile);
    EXPECT_EQ(messages.shown,
              (std::vector<Message>{{"plain", std::string(kBarCheckFailedText), ""},
                                    {"warning",
                                     "Cannot read catalogue file \"a.sorv\" after line " +
                                         std::to_string(lines) + ": Input/output error",
                                     ""},
                                    {"information", conversionResultText(0), "Log"}}));
  }
}

}  // namespace
}  // namespace sorvelin
