// The threads of a conversion, end to end with the default run sizes: on one usable processor
// it converts on the calling thread alone, on more it adds workers and a writer, and either way
// a folder of large and small catalogue files gives the bytes and the calls of a conversion on
// one thread.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "conversion.h"
#include "disclib_format.h"
#include "fakes.h"
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

int threadsOfThisProcess() {
  int count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.';
    ::closedir(tasks);
  }
  return count;
}

// Records the boxes with their file and line, and the most threads seen while one was shown.
class CountingMessageBox : public RecordingMessageBox {
 public:
  using RecordingMessageBox::RecordingMessageBox;
  void plainAboutLine(std::string_view fileName, std::uint64_t line,
                      std::string_view text) override {
    mostThreads = std::max(mostThreads, threadsOfThisProcess());
    aboutLines.push_back(std::string(fileName) + ":" + std::to_string(line));
    RecordingMessageBox::plainAboutLine(fileName, line, text);
  }
  std::vector<std::string> aboutLines;
  int mostThreads = 0;
};

// `lines` catalogue lines, every 97th failing the Disclib bar check, every 89th without a
// drive marker.
std::string catalogueLines(std::size_t lines, char tag) {
  std::string bytes;
  for (std::size_t i = 1; i <= lines; ++i) {
    if (i % 97 == 0) {
      bytes += std::string("disc|B D:\\") + tag + "\r\n";
    } else if (i % 89 == 0) {
      bytes += "no marker\r\n";
    } else {
      bytes += std::string("disc|label|C:\\some\\path\\") + tag + std::to_string(i) + "|12|d\r\n";
    }
  }
  return bytes;
}

struct Converted {
  std::string importFile;
  CallLog log;
  std::vector<Message> shown;
  std::vector<std::string> aboutLines;
  int mostThreads = 0;
  bool operator==(const Converted& other) const {
    return importFile == other.importFile && log == other.log && shown == other.shown &&
           aboutLines == other.aboutLines;
  }
};

Converted convert(const std::vector<std::string>& names, int workers,
                  std::uint64_t parallelFrom = ConversionOptions().parallelFrom) {
  Converted run;
  FakeCatalogueList list(names, run.log);
  CountingMessageBox messages(run.log);
  ConversionOptions conversion;
  conversion.workers = workers;
  conversion.parallelFrom = parallelFrom;
  runConversion(list, messages, DisclibFormat(), {}, nullptr, conversion);
  run.importFile = readFile("import_disclib.txt");
  run.shown = messages.shown;
  run.aboutLines = messages.aboutLines;
  run.mostThreads = messages.mostThreads;
  return run;
}

// The first `count` processors this process may run on, or none when it has fewer.
bool firstProcessors(int count, cpu_set_t& chosen) {
  cpu_set_t usable;
  CPU_ZERO(&chosen);
  if (::sched_getaffinity(0, sizeof usable, &usable) != 0) return false;
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
    if (CPU_ISSET(cpu, &usable)) CPU_SET(cpu, &chosen), ++taken;
  }
  return taken == count;
}

TEST(ConversionThreads, FollowTheProcessorsThisProcessMayRunOnAndTheFilesSize) {
  TempWorkingDir dir;
  const std::string bytes = catalogueLines(6 * kMiB / 40, 'b');  // a few runs of the default size
  const std::uint64_t size = bytes.size();
  writeFile("big.sorv", bytes);
  const Converted alone = convert({"big.sorv"}, 0);
  ASSERT_GT(alone.aboutLines.size(), 1000u);
  struct Case {
    int processors;
    std::uint64_t parallelFrom;  // the smallest file converted on workers
    int threads;                 // the calling one, and with workers one writer
  };
  const Case cases[] = {
      {1, 0, 1},    {2, 0, 3},        {3, 0, 4},
      {3, size, 4}, {3, size + 1, 1},  // too small a file for the workers to pay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.processors) + " processors, workers from " +
                 std::to_string(c.parallelFrom) + " bytes");
    cpu_set_t chosen;
    if (!firstProcessors(c.processors, chosen)) {
      std::printf("not run with %d processors: this process may use fewer\n", c.processors);
      continue;
    }
    const ChildRun run = runInChild([&] {
      if (::sched_setaffinity(0, sizeof chosen, &chosen) != 0) return std::string("affinity");
      const Converted threaded = convert({"big.sorv"}, -1, c.parallelFrom);
      return std::string(threaded == alone ? "same" : "different") + " " +
             std::to_string(threaded.mostThreads);
    });
    ASSERT_TRUE(run.exitedNormally);
    EXPECT_EQ(run.report, "same " + std::to_string(c.threads));
  }
}

TEST(ConversionThreads, ManyLargeAndSmallFilesGiveWhatOneThreadGives) {
  TempWorkingDir dir;
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "c%03d.sorv", i);
    names.push_back(name);
    // Every hundredth file is large enough for the workers; the others hold one run or less.
    const bool large = i % 100 == 50;
    writeFile(name, catalogueLines(large ? 5 * kMiB / 40 : static_cast<std::size_t>(i * 7 % 400),
                                   static_cast<char>('a' + i % 26)));
  }
  const Converted alone = convert(names, 0);
  const Converted threaded = convert(names, 2);
  EXPECT_TRUE(threaded == alone);
  EXPECT_EQ(threaded.mostThreads, 4);
  EXPECT_EQ(threaded.shown.back(), alone.shown.back());
  EXPECT_EQ(alone.shown.back().title, "Log");
}

}  // namespace
}  // namespace sorvelin::testing
