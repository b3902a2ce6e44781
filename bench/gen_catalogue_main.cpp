// sorvelin-gen-catalogue [--seed N] [--lines] SIZE DIR [FILES]: writes SIZE bytes (suffix K, M
// or G for binary multiples; whole lines, so a little more), or with --lines SIZE lines, of
// generated catalogue lines into FILES catalogue files in DIR, then prints how many lines of
// each kind it wrote.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "catalogue_generator.h"

namespace {

using sorvelin::bench::CatalogueGenerator;
using sorvelin::bench::GeneratedCounts;

constexpr std::size_t kWriteSize = 1 << 20;
// At about 76 bytes a line this makes some 600 KiB, which fits in the block reserved for
// kWriteSize.
constexpr std::uint64_t kLinesPerWrite = 8192;

int usage() {
  std::fprintf(stderr, "usage: sorvelin-gen-catalogue [--seed N] [--lines] SIZE DIR [FILES]\n");
  return 2;
}

// Accepts a whole decimal number only: empty text leaves end at text, trailing characters leave
// *end set, and a value out of range sets errno, which strtoull() does not clear itself.
bool parseCount(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

// "64M" is split into 64 and 2^20 and gives 67108864. A lone "K" leaves no digits and is refused
// by parseCount().
bool parseSize(std::string_view text, std::uint64_t& bytes) {
  std::uint64_t multiple = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
        multiple = 1ull << 10;
        break;
      case 'M':
        multiple = 1ull << 20;
        break;
      case 'G':
        multiple = 1ull << 30;
        break;
      default:
        break;
    }
    if (multiple != 1) text.remove_suffix(1);
  }
  const std::string digits(text);
  if (!parseCount(digits.c_str(), bytes)) return false;
  bytes *= multiple;
  return true;
}

// Writes `amount` more bytes, or lines when `countLines`, from `generator` to `path`.
bool writeFile(const std::filesystem::path& path, std::uint64_t amount, bool countLines,
               CatalogueGenerator& generator) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  std::string block;
  // Room for the last line, which may reach past kWriteSize.
  block.reserve(kWriteSize + 4096);
  // The generator's totals also cover the files written before this one, so the target is set from
  // their present value, not from 0.
  const auto done = [&] {
    return countLines ? generator.counts().lines : generator.counts().bytes;
  };
  const std::uint64_t target = done() + amount;
  bool ok = true;
  while (ok && done() < target) {
    block.clear();
    // Taken afresh for each block, so what one block ran over is deducted from the next, and the
    // file exceeds its amount by less than one line. 20000 lines are written as 8192, 8192 and
    // 3616.
    const std::uint64_t left = target - done();
    if (countLines) {
      generator.appendLineCount(std::min(left, kLinesPerWrite), block);
    } else {
      generator.appendLines(std::min<std::uint64_t>(left, kWriteSize), block);
    }
    ok = std::fwrite(block.data(), 1, block.size(), file) == block.size();
  }
  // Closing writes out what stdio still buffers, so a full disk may show only here.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 1;
  int arg = 1;
  // The options are recognised only in this order, --seed before --lines.
  if (arg + 1 < argc && std::string_view(argv[arg]) == "--seed") {
    if (!parseCount(argv[arg + 1], seed)) return usage();
    arg += 2;
  }
  bool countLines = false;
  if (arg < argc && std::string_view(argv[arg]) == "--lines") {
    countLines = true;
    ++arg;
  }
  if (argc - arg < 2 || argc - arg > 3) return usage();
  std::uint64_t size = 0;
  std::uint64_t files = 1;
  if (countLines ? !parseCount(argv[arg], size) : !parseSize(argv[arg], size)) return usage();
  const std::filesystem::path dir = argv[arg + 1];
  // Zero files must be refused, because the size is divided by their number below.
  if (argc - arg == 3 && (!parseCount(argv[arg + 2], files) || files == 0)) return usage();

  std::error_code error;
  // A directory that already exists is not an error.
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", dir.c_str(), error.message().c_str());
    return 1;
  }

  // One generator serves all files, so disc numbers run on from file to file and the counts
  // printed at the end are totals.
  CatalogueGenerator generator(seed);
  for (std::uint64_t i = 0; i < files; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "catalogue-%03llu.sorv",
                  static_cast<unsigned long long>(i + 1));
    // The last file takes the remainder: 10 lines in 3 files are shared as 3, 3 and 4. With fewer
    // lines than files, the earlier files are empty.
    const std::uint64_t share = size / files + (i + 1 == files ? size % files : 0);
    if (!writeFile(dir / name, share, countLines, generator)) return 1;
  }

  const GeneratedCounts& c = generator.counts();
  std::printf(
      "files %llu\nbytes %llu\nlines %llu\nwithout_drive_marker %llu\n"
      "failing_bar_check %llu\nfrequent_text_lines %llu\nrare_text_lines %llu\n",
      static_cast<unsigned long long>(files), static_cast<unsigned long long>(c.bytes),
      static_cast<unsigned long long>(c.lines),
      static_cast<unsigned long long>(c.withoutDriveMarker),
      static_cast<unsigned long long>(c.failingBarCheck),
      static_cast<unsigned long long>(c.frequent), static_cast<unsigned long long>(c.rare));
  return 0;
}
