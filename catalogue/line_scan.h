#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue_line.h"
#include "line_run.h"
#include "line_scan_kernels.h"

namespace sorvelin {

// A stretch of a run that a LineScanner has marked, for the conversion kernels: bytes
// [0, count) of `bytes`, which begin a line, with their masks, whose two words after the
// ceil(count / 64) that stand for the stretch are 0; the bytes up to `runEnd` may be read.
struct MarkedStretch {
  const char* bytes;
  std::size_t count;
  const char* runEnd;
  StructureMasks masks;
};

// How a LineScanner finds the parts of the lines: one SIMD pass over each stretch of the run,
// on the best Highway target of this machine, or parseCatalogueLine line by line.
enum class ScanPath { kSimd, kScalar };

// Cuts runs of whole lines, as CatalogueReader::nextRun gives them, into lines with their
// parts found, the same parts on either path. Marks a run a stretch of `stretchBytes` at a
// time, however long the run is, and keeps its memory from one run to the next.
class LineScanner {
 public:
  // Small enough that a stretch and its masks stay in the first-level cache while its lines
  // are built, large enough that marking it costs little more than reading its bytes.
  static constexpr std::size_t kStretchBytes = 8 * 1024;

  // `stretchBytes` > 0; other sizes than the default are for tests.
  explicit LineScanner(ScanPath path = ScanPath::kSimd, std::size_t stretchBytes = kStretchBytes);

  // Starts on `run`, which must stay valid while its lines are taken.
  void start(std::string_view lineRun);
  // Sets `line` to the next line of the run, without its line end, with the parts that
  // parseCatalogueLine finds in it; returns false after the last line.
  bool next(CatalogueLine& line) {
    // Most lines were listed, their parts settled, when their stretch was marked.
    if (lineBegin_ < stretchEnd_ && nextLine_ < lineCount_ && lines_[nextLine_].settled) {
      takeListed(lines_[nextLine_++], line);
      return true;
    }
    return nextOtherwise(line);
  }

  // Calls `onLine(const CatalogueLine&)` for every line of `run`, in order. `onLine` returns
  // false to stop; forEachLine then returns false too.
  template <class OnLine>
  bool forEachLine(std::string_view lineRun, OnLine&& onLine) {
    start(lineRun);
    CatalogueLine line;
    while (next(line)) {
      if (!onLine(std::as_const(line))) return false;
    }
    return true;
  }

  ScanPath path() const { return path_; }

  // For kernels that take the masks themselves, on the SIMD path, after start(): marks the
  // stretch of the run that begins at `begin`, where a line begins, and gives it. Lists no
  // lines; next() is not to be called until start() again.
  MarkedStretch markAt(std::size_t begin);
  // Sets `line` to the line of the run that begins at `begin`, following it stretch by stretch
  // however long it is, and returns where the line after it begins. For the lines that a
  // kernel leaves, on the SIMD path, after start(); `begin` is where a line of the run begins.
  std::size_t lineAt(std::size_t begin, CatalogueLine& line);

 private:
  void takeListed(const StretchLine& listed, CatalogueLine& line) {
    const std::size_t length = listed.end - listed.begin;
    // The line begins a byte after `begin` when that byte is the LF of a CR LF.
    const std::size_t skipped = lineBegin_ - stretchBegin_ - listed.begin;
    const auto part = [&](std::size_t at) {
      return at < length ? at - skipped : CatalogueLine::npos;
    };
    line.text = lineRun_.substr(lineBegin_, listed.end - listed.begin - skipped);
    line.firstBar = part(listed.firstBar);
    line.secondBar = part(listed.secondBar);
    line.driveMarker = part(listed.driveMarker);
    line.pathEnd = part(listed.pathEnd);
    lineBegin_ = afterLine(stretchBegin_ + listed.end);
  }
  bool nextOtherwise(CatalogueLine& line);
  bool nextParsed(CatalogueLine& line);
  // Where the line after the one ending at `lineEnd` begins.
  std::size_t afterLine(std::size_t lineEnd) const {
    if (lineEnd == lineRun_.size()) return lineEnd;
    const char* const begin = lineRun_.data();
    return afterLineEnd(begin + lineEnd, begin + lineRun_.size()) - begin;
  }
  void markStretch(std::size_t begin);
  void markOnly(std::size_t begin);
  StructureMasks structureMasks();
  void searchParts(std::size_t from, std::size_t to, CatalogueLine& line);
  std::size_t scanLongLine(CatalogueLine& line);
  const std::uint64_t* mask(std::size_t index) const;

  ScanPath path_;
  std::size_t stretchBytes_;
  std::size_t maskWords_;  // of each mask
  std::string_view lineRun_;
  std::size_t lineBegin_ = 0;     // where the next line begins in lineRun_
  std::size_t stretchBegin_ = 0;  // the bytes of lineRun_ that the masks stand for
  std::size_t stretchEnd_ = 0;
  std::vector<std::uint64_t> masks_;  // line ends, bars and drive markers, one after the other
  std::vector<StretchLine> lines_;    // the lines that end within the stretch
  std::size_t lineCount_ = 0;
  std::size_t nextLine_ = 0;  // index in lines_ of the next line
};

}  // namespace sorvelin
