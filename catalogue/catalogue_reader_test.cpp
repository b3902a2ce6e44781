#include "catalogue_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <string>
#include <utility>
#include <vector>

#include "line_run.h"
#include "memory_source.h"
#include "temp_dir.h"

namespace sorvelin {
namespace {

using testing::TempWorkingDir;
using testing::writeFile;

// Every line `reader` hands out.
std::vector<std::string> readAll(CatalogueReader& reader) {
  std::vector<std::string> lines;
  std::string_view lineRun;
  while (reader.nextRun(lineRun)) {
    forEachLine(lineRun, [&](std::string_view line) {
      lines.emplace_back(line);
      return true;
    });
  }
  return lines;
}

std::vector<std::string> readLines(const std::string& name, std::size_t blockSize) {
  int errnum = 0;
  UniqueFd fd = CatalogueReader::open(name, errnum);
  EXPECT_TRUE(fd) << "errno " << errnum;
  CatalogueReader reader(std::move(fd), blockSize);
  std::vector<std::string> lines = readAll(reader);
  EXPECT_EQ(reader.readError(), 0);
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(CatalogueReader, CutsLinesAtCrLfAndLoneCrWhateverTheBlockSize) {
  using namespace std::string_literals;
  const LineCase cases[] = {
      {"empty file", "", {}},
      {"no final line end", "a\r\nb", {"a", "b"}},
      {"final CR LF adds no empty line", "a\r\nb\r\n", {"a", "b"}},
      {"two line ends give an empty line", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"LF alone is ordinary", "a\nb", {"a\nb"}},
      {"CR alone ends a line", "a\rb", {"a", "b"}},
      {"CRs only", "\r\r\r", {"", "", ""}},
      {"CR then CR LF", "a\r\r\n", {"a", ""}},
      {"CR LF alone", "\r\n", {""}},
      {"LF alone", "\n", {"\n"}},
      {"LF before CR LF stays", "a\n\r\nb", {"a\n", "b"}},
      {"LF CR", "a\n\rb", {"a\n", "b"}},
      {"NUL and high bytes", "x\0y\xff\x80|\r\n\0"s, {"x\0y\xff\x80|"s, "\0"s}},
  };
  const std::size_t blockSizes[] = {1, 2, 3, 5, 64, CatalogueReader::kBlockSize};
  TempWorkingDir dir;
  for (const LineCase& c : cases) {
    writeFile("c.sorv", c.bytes);
    for (std::size_t blockSize : blockSizes) {
      SCOPED_TRACE(std::string(c.name) + ", block size " + std::to_string(blockSize));
      EXPECT_EQ(readLines("c.sorv", blockSize), c.lines);
      // The same lines from the same bytes in memory.
      CatalogueReader reader(std::make_unique<MemorySource>(c.bytes), blockSize);
      EXPECT_EQ(readAll(reader), c.lines);
      EXPECT_EQ(reader.readError(), 0);
      EXPECT_EQ(reader.linesHandedOut(), c.lines.size());
      EXPECT_EQ(reader.position(), c.bytes.size());
    }
  }
}

// Runs handed out in buffers of their own stay as they were while the reader goes on, and
// are the runs the reader hands out in its own buffer.
TEST(CatalogueReader, RunsHandedOutInHeldBuffersStayWhileTheReaderGoesOn) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    bytes += std::string(static_cast<std::size_t>(i * 7 % 23), static_cast<char>('a' + i % 26));
    bytes += i % 5 == 0 ? "\r" : "\r\n";
  }
  bytes += std::string(300, 'L') + "\r\n" + "last";  // a line longer than the blocks
  for (const std::size_t blockSize :
       {std::size_t{1}, std::size_t{3}, std::size_t{16}, std::size_t{64}}) {
    SCOPED_TRACE(blockSize);
    CatalogueReader own(std::make_unique<MemorySource>(bytes), blockSize);
    std::vector<std::string> expected;
    std::vector<std::uint64_t> expectedPositions;
    std::string_view lineRun;
    while (own.nextRun(lineRun)) {
      expected.emplace_back(lineRun);
      expectedPositions.push_back(own.position());
    }

    CatalogueReader reader(std::make_unique<MemorySource>(bytes), blockSize);
    // Three buffers in turn; the two runs before the last are still looked at.
    RunBuffer held[3];
    std::string_view runs[3];
    std::vector<std::string> got;
    std::vector<std::uint64_t> positions;
    for (std::size_t n = 0;; ++n) {
      if (!reader.nextRun(runs[n % 3], held[n % 3])) break;
      got.emplace_back(runs[n % 3]);
      positions.push_back(reader.position());
      for (std::size_t back = 1; back <= std::min<std::size_t>(n, 2); ++back)
        ASSERT_EQ(runs[(n - back) % 3], got[n - back]) << "run " << n - back;
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(positions, expectedPositions);
    EXPECT_EQ(reader.linesHandedOut(), own.linesHandedOut());
    EXPECT_EQ(reader.readError(), 0);
  }
}

// Bytes in memory that stand for a file positioned at `start`, handing out at most `most`
// bytes a read, and telling where each read was asked to land.
class ReadPlaces : public MemorySource {
 public:
  ReadPlaces(std::string bytes, std::uint64_t start, std::size_t most)
      : MemorySource(std::move(bytes)), start_(start), offset_(start), most_(most) {}

  ssize_t read(char* into, std::size_t size) override {
    const ssize_t n = MemorySource::read(into, std::min(size, most_));
    reads.push_back({reinterpret_cast<std::uintptr_t>(into), offset_});
    offset_ += static_cast<std::uint64_t>(std::max<ssize_t>(n, 0));
    return n;
  }
  std::uint64_t startOffset() const override { return start_; }
  bool size(std::uint64_t& bytes) const override {
    if (!MemorySource::size(bytes)) return false;
    bytes += start_;  // the file holds the bytes before its position too
    return true;
  }

  struct Read {
    std::uintptr_t address;
    std::uint64_t offset;  // of the first byte the read gives
  };
  std::vector<Read> reads;

 private:
  std::uint64_t start_;
  std::uint64_t offset_;
  std::size_t most_;
};

// The lines of `bytes`, which ends its lines with CR LF only.
std::vector<std::string> linesOf(std::string_view bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = std::min(bytes.find("\r\n", at), bytes.size());
    lines.emplace_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Every read lands where its file offset is in a 4 KiB page, whatever was carried over from
// the read before, whether the reader reads into its own block or into those handed to it.
TEST(CatalogueReader, EveryReadLandsAtTheFileOffsetsPlaceInAPage) {
  constexpr std::size_t kPage = 4096;
  // Lines of 1 to 180 bytes, so that most reads carry part of a line over.
  std::string shortLines;
  for (int i = 0; shortLines.size() < 300 * 1024; ++i)
    shortLines += std::string(std::size_t(1 + i * 37 % 180), char('a' + i % 26)) + "\r\n";
  // A line longer than a page carried over between reads, and one longer than many blocks,
  // which grows the block.
  const std::string longLines = shortLines.substr(0, 5000) + std::string(3 * kPage, 'P') + "\r\n" +
                                std::string(700 * 1024, 'Q') + "\r\nend";
  struct Case {
    const char* name;
    const std::string& bytes;
    std::uint64_t start;  // where the file is positioned when reading begins
    std::size_t blockSize;
    std::size_t most;  // the most one read gives
  };
  const std::size_t all = std::size_t(-1);
  const Case cases[] = {
      {"short lines, blocks of pages", shortLines, 0, 4 * kPage, all},
      {"short lines, blocks of no whole pages", shortLines, 0, 5000, all},
      {"short lines, the file positioned inside a page", shortLines, 4095, 4 * kPage, all},
      {"short lines, short reads", shortLines, 1, 64 * 1024, 777},
      {"lines longer than a page and than the blocks", longLines, 0, 2 * kPage, all},
      {"long lines, positioned and cut short", longLines, 17, 64 * 1024, 3000},
  };
  for (const Case& c : cases) {
    for (const bool handedOver : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (handedOver ? ", into blocks handed over" : ""));
      auto source = std::make_unique<ReadPlaces>(c.bytes, c.start, c.most);
      const ReadPlaces& places = *source;
      CatalogueReader reader(std::move(source), c.blockSize);
      std::vector<std::string> lines;
      RunBuffer held[2];
      std::string_view lineRun;
      for (std::size_t n = 0;
           handedOver ? reader.nextRun(lineRun, held[n % 2]) : reader.nextRun(lineRun); ++n)
        forEachLine(lineRun, [&](std::string_view line) {
          lines.emplace_back(line);
          return true;
        });
      EXPECT_EQ(reader.readError(), 0);
      EXPECT_TRUE(lines == linesOf(c.bytes)) << "the lines handed out differ from the file's";
      EXPECT_GT(places.reads.size(), 2u);
      std::size_t misplaced = 0;
      for (const ReadPlaces::Read& read : places.reads)
        misplaced += (read.address - read.offset) % kPage != 0;
      EXPECT_EQ(misplaced, 0u) << "of " << places.reads.size() << " reads";
    }
  }
}

TEST(CatalogueReader, PositionIsJustPastTheRunHandedOut) {
  // Block size 4: "ab\r\n", then "cde\r" with its LF still to come, then the LF and "f".
  CatalogueReader reader(std::make_unique<MemorySource>("ab\r\ncde\r\nf"), 4);
  EXPECT_EQ(reader.sizeAtStart(), 10u);
  std::vector<std::uint64_t> positions;
  std::string_view lineRun;
  while (reader.nextRun(lineRun)) positions.push_back(reader.position());
  EXPECT_EQ(positions, (std::vector<std::uint64_t>{4, 8, 10}));
}

TEST(CatalogueReader, SourceShortenedWhileReadEndsAfterTheWholeLinesThatWereInIt) {
  struct Case {
    const char* name;
    std::size_t cut;
  };
  const Case cases[] = {{"inside a line", 13}, {"at a line end", 12}, {"to nothing", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = std::make_unique<MemorySource>("aaaa\r\nbbbb\r\ncccc\r\ndddd\r\n");
    MemorySource& bytes = *source;
    CatalogueReader reader(std::move(source), 6);
    std::string_view lineRun;
    ASSERT_TRUE(reader.nextRun(lineRun));
    EXPECT_EQ(lineRun, "aaaa\r\n");
    bytes.shortenTo(c.cut);
    std::vector<std::string> lines = readAll(reader);
    EXPECT_EQ(lines, std::vector<std::string>(c.cut / 6 > 1 ? c.cut / 6 - 1 : 0, "bbbb"));
    EXPECT_EQ(reader.readError(), EIO);
    EXPECT_EQ(reader.linesHandedOut(), 1 + lines.size());
  }
}

TEST(CatalogueReader, CrLfSplitOverTwoBlocksIsOneLineEnd) {
  TempWorkingDir dir;
  writeFile("c.sorv", "abc\r\ndef\r\r\nx");
  // Block size 4 puts each CR at the very end of a block and its LF at the start of the next.
  EXPECT_EQ(readLines("c.sorv", 4), (std::vector<std::string>{"abc", "def", "", "x"}));
}

TEST(CatalogueReader, LineLongerThanManyBlocksComesThroughWhole) {
  TempWorkingDir dir;
  std::string longLine(3 * 1024 * 1024 + 7, 'x');
  for (std::size_t i = 0; i < longLine.size(); i += 4093) longLine[i] = '\n';
  writeFile("c.sorv", "short\r\n" + longLine + "\r\nafter\rlast");
  EXPECT_EQ(readLines("c.sorv", 4096),
            (std::vector<std::string>{"short", longLine, "after", "last"}));
}

// Links of the user's own are followed, as the system follows them, from the link's folder.
TEST(CatalogueReader, OpenTakesRegularFilesAndOwnLinksToThemOnly) {
  TempWorkingDir dir;
  writeFile("c.sorv", "regular\r\n");
  writeFile("t.data", "target\r\n");
  ASSERT_EQ(::mkdir("d.sorv", 0755), 0);
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  writeFile("sub/t.data", "in sub\r\n");
  ASSERT_EQ(::mkfifo("f.sorv", 0644), 0);
  const std::pair<std::string, const char*> links[] = {{"t.data", "link.sorv"},
                                                       {"t.data", "sub/link.sorv"},
                                                       {dir.path() + "/t.data", "abs.sorv"},
                                                       {"link.sorv", "chain.sorv"},
                                                       {"missing", "dangling.sorv"},
                                                       {"d.sorv", "dirlink.sorv"},
                                                       {"f.sorv", "fifolink.sorv"}};
  for (const auto& [target, name] : links) ASSERT_EQ(::symlink(target.c_str(), name), 0) << name;
  struct Case {
    const char* name;
    int errnum;         // 0: opened
    const char* lines;  // what it then holds
  };
  const Case cases[] = {
      {"c.sorv", 0, "regular"},           {"link.sorv", 0, "target"},
      {"sub/link.sorv", 0, "in sub"},     {"abs.sorv", 0, "target"},
      {"chain.sorv", 0, "target"},        {"d.sorv", EISDIR, nullptr},
      {"missing.sorv", ENOENT, nullptr},  {"f.sorv", EINVAL, nullptr},
      {"dangling.sorv", ENOENT, nullptr}, {"dirlink.sorv", EISDIR, nullptr},
      {"fifolink.sorv", EINVAL, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int errnum = 0;
    UniqueFd fd = CatalogueReader::open(c.name, errnum);
    if (c.errnum != 0) {
      EXPECT_FALSE(fd);
      EXPECT_EQ(errnum, c.errnum);
      continue;
    }
    ASSERT_TRUE(fd) << "errno " << errnum;
    CatalogueReader reader(std::move(fd));
    EXPECT_EQ(readAll(reader), std::vector<std::string>{c.lines});
  }
}

TEST(CatalogueReader, LineLongerThanTheLimitEndsTheFileAfterTheLinesBeforeIt) {
  TempWorkingDir dir;
  writeFile("c.sorv", "a\r\nbb\r\n" + std::string(40, 'x') + "\r\nafter\r\n");
  for (std::size_t blockSize : {1, 3, 7}) {
    SCOPED_TRACE("block size " + std::to_string(blockSize));
    int errnum = 0;
    CatalogueReader reader(CatalogueReader::open("c.sorv", errnum), blockSize, 20);
    EXPECT_EQ(readAll(reader), (std::vector<std::string>{"a", "bb"}));
    EXPECT_TRUE(reader.lineTooLong());
    EXPECT_EQ(reader.readError(), ENOMEM);
    EXPECT_EQ(reader.linesHandedOut(), 2u);
  }
}

TEST(CatalogueReader, ReadErrorAmidTheFileKeepsTheLinesBeforeIt) {
  // Reading this process's memory through /proc/self/mem fails with EIO where a page is not
  // mapped: a file whose reading breaks off after its first page.
  const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  void* pages =
      ::mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  auto* bytes = static_cast<char*>(pages);
  ASSERT_EQ(::munmap(bytes + pageSize, pageSize), 0);
  const std::string start = "a\r\nb\r\nc";
  std::memset(bytes, 'x', pageSize);
  std::memcpy(bytes, start.data(), start.size());
  UniqueFd mem(::open("/proc/self/mem", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(mem);
  const auto address = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(bytes));
  ASSERT_EQ(::lseek(mem.get(), address, SEEK_SET), address);

  CatalogueReader reader(std::move(mem), 3 * pageSize);
  EXPECT_EQ(readAll(reader), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(reader.readError(), EIO);
  EXPECT_FALSE(reader.lineTooLong());
  EXPECT_EQ(reader.linesHandedOut(), 2u);
  ::munmap(bytes, pageSize);
}

TEST(CatalogueReader, LinesHandedOutCountsALastLineWithoutLineEnd) {
  TempWorkingDir dir;
  writeFile("c.sorv", "a\r\n\r\rb\n");
  int errnum = 0;
  CatalogueReader reader(CatalogueReader::open("c.sorv", errnum), 2);
  EXPECT_EQ(readAll(reader).size(), 4u);
  EXPECT_EQ(reader.readError(), 0);
  EXPECT_EQ(reader.linesHandedOut(), 4u);
}

TEST(CatalogueReader, MachineLimitIsAQuarterOfMemoryOrOfWhatAnAddressLimitLeaves) {
  const std::uint64_t memory =
      std::uint64_t(::sysconf(_SC_PHYS_PAGES)) * std::uint64_t(::sysconf(_SC_PAGESIZE));
  EXPECT_LE(machineMaxLineBytes(), memory / 4);
  EXPECT_GT(machineMaxLineBytes(), 0u);
  // Under an address-space limit 512 MiB above what this process uses, in a child so that the
  // limit ends with it.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    unsigned long long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    const bool read = statm && std::fscanf(statm, "%llu", &pages) == 1;
    const rlimit limit{pages * ::sysconf(_SC_PAGESIZE) + (512u << 20), RLIM_INFINITY};
    const bool limited = read && ::setrlimit(RLIMIT_AS, &limit) == 0;
    const std::size_t max = machineMaxLineBytes();
    ::_exit(limited && max <= (128u << 20) && max > (100u << 20) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(CatalogueReader, FileShortenedWhileReadIsReportedNotFatal) {
  // A mapped file that shrinks under the reader: its pages past the new end are gone, which
  // would end the process with SIGBUS.
  TempWorkingDir dir;
  std::string lines;
  while (lines.size() < 1024 * 1024) lines += "disc|label|C:\\some\\path|12345|2004-08-01\r\n";
  writeFile("c.sorv", lines);
  int errnum = 0;
  CatalogueReader reader(CatalogueReader::open("c.sorv", errnum), 4096);
  std::string_view lineRun;
  ASSERT_TRUE(reader.nextRun(lineRun));
  const std::string first(lineRun);
  ASSERT_EQ(::truncate("c.sorv", 4096), 0);
  std::uint64_t bytes = first.size();
  while (reader.nextRun(lineRun)) {
    for (const char c : lineRun) bytes += c != 0;  // touch every byte handed out
  }
  EXPECT_EQ(reader.readError(), EIO);
  EXPECT_TRUE(lines.starts_with(first));
  EXPECT_LT(bytes, lines.size());
}

struct ShorteningCase {
  const char* name;
  std::size_t cut;  // the file's new size
  bool whileUsed;   // cut after the first run is handed out, before its lines are taken
};

TEST(CatalogueReader, FileShortenedWhileReadHandsOutOnlyTheWholeLinesThatWereInIt) {
  // Lines of 42 bytes, in runs of 16 KiB: 8 pages in is inside a line.
  const std::string line = "disc|label|C:\\some\\path|12345|2004-08-01";
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t blockSize = 4 * page;
  std::string bytes;
  while (bytes.size() < 1024 * 1024) bytes += line + "\r\n";
  const ShorteningCase cases[] = {
      {"at a page boundary inside a line, past the run", 8 * page, false},
      {"at a line end, past the run", (8 * page / 42 + 3) * 42, false},
      {"inside a page and a line, past the run", 8 * page + 1001, false},
      {"at a page boundary inside the run being used", 2 * page, true},
      {"at a line end inside the run being used", 100 * 42, true},
  };
  TempWorkingDir dir;
  for (const ShorteningCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("c.sorv", bytes);
    int errnum = 0;
    CatalogueReader reader(CatalogueReader::open("c.sorv", errnum), blockSize);
    std::string_view lineRun;
    ASSERT_TRUE(reader.nextRun(lineRun));
    const std::size_t firstRun = lineRun.size();
    ASSERT_EQ(c.whileUsed, c.cut < firstRun);
    if (c.whileUsed) {
      ASSERT_EQ(::truncate("c.sorv", off_t(c.cut)), 0);
    }
    std::vector<std::string> lines;
    forEachLine(lineRun, [&](std::string_view text) {
      lines.emplace_back(text);
      return true;
    });
    if (!c.whileUsed) {
      ASSERT_EQ(::truncate("c.sorv", off_t(c.cut)), 0);
    }
    for (std::string& text : readAll(reader)) lines.push_back(std::move(text));

    // Every line that ended before the cut, or was handed out before it, and no other.
    const std::size_t whole = static_cast<std::size_t>(
        std::count(bytes.begin(), bytes.begin() + std::max(c.cut, firstRun), '\r'));
    EXPECT_EQ(lines, std::vector<std::string>(whole, line));
    EXPECT_EQ(reader.readError(), EIO);
    EXPECT_EQ(reader.linesHandedOut(), whole);
  }
}

TEST(CatalogueReader, ReadErrorIsReportedAndEndsTheFile) {
  TempWorkingDir dir;
  writeFile("c.sorv", "a\r\nb");
  // A descriptor open for writing only cannot be read.
  CatalogueReader reader(UniqueFd(::open("c.sorv", O_WRONLY)));
  std::string_view lineRun;
  EXPECT_FALSE(reader.nextRun(lineRun));
  EXPECT_EQ(reader.readError(), EBADF);
  EXPECT_FALSE(reader.nextRun(lineRun));
}

}  // namespace
}  // namespace sorvelin
