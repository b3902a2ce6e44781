#include "line_scan.h"

#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

#include "line_parts-inl.h"

namespace sorvelin {
namespace {

namespace parts = HWY_NAMESPACE;  // the static target's helpers, plain scalar code

constexpr std::size_t npos = CatalogueLine::npos;
enum MaskIndex : std::size_t { kLineEnds, kBars, kDriveMarkers, kMaskCount };

// Sets the parts of `line`, which begins at position `lineBegin`, to the positions `found`.
void setParts(const parts::PartPositions& found, std::size_t lineBegin, CatalogueLine& line) {
  const auto inLine = [lineBegin](std::size_t at) { return at == npos ? npos : at - lineBegin; };
  line.firstBar = inLine(found.firstBar);
  line.secondBar = inLine(found.secondBar);
  line.driveMarker = inLine(found.driveMarker);
  line.pathEnd = inLine(found.pathEnd);
}

}  // namespace

LineScanner::LineScanner(ScanPath path, std::size_t stretchBytes)
    : path_(path),
      stretchBytes_(stretchBytes),
      maskWords_((stretchBytes + 63) / 64 + 2) {  // listLines reads two words past the stretch
  if (path_ == ScanPath::kScalar) return;
  masks_.assign(kMaskCount * maskWords_, 0);
  lines_.resize(stretchBytes_ + 4);
}

const std::uint64_t* LineScanner::mask(std::size_t index) const {
  return masks_.data() + index * maskWords_;
}

void LineScanner::start(std::string_view lineRun) {
  lineRun_ = lineRun;
  lineBegin_ = 0;
  stretchBegin_ = 0;
  stretchEnd_ = 0;
  lineCount_ = 0;
  nextLine_ = 0;
}

bool LineScanner::nextOtherwise(CatalogueLine& line) {
  if (lineBegin_ >= lineRun_.size()) return false;
  if (path_ == ScanPath::kScalar) return nextParsed(line);

  if (lineBegin_ >= stretchEnd_) markStretch(lineBegin_);
  if (nextLine_ < lineCount_ && lines_[nextLine_].settled) {
    takeListed(lines_[nextLine_++], line);
    return true;
  }
  std::size_t lineEnd;
  if (nextLine_ < lineCount_) {
    const StretchLine& listed = lines_[nextLine_++];
    lineEnd = stretchBegin_ + listed.end;
    searchParts(stretchBegin_ + listed.begin, lineEnd, line);
  } else {
    lineEnd = scanLongLine(line);
    // The stretch may have moved on; the next line is the first listed after this one's CR.
    const auto after = std::upper_bound(
        lines_.begin(), lines_.begin() + lineCount_, lineEnd - stretchBegin_,
        [](std::size_t end, const StretchLine& listed) { return end < listed.end; });
    nextLine_ = after - lines_.begin();
  }
  line.text = lineRun_.substr(lineBegin_, lineEnd - lineBegin_);
  lineBegin_ = afterLine(lineEnd);
  return true;
}

// The parts of the line whose bytes [from, to) of lineRun_ lie in the stretch, searched for
// through the masks.
void LineScanner::searchParts(std::size_t from, std::size_t to, CatalogueLine& line) {
  parts::PartPositions found;
  parts::addParts<true>(structureMasks(), from - stretchBegin_, to - stretchBegin_, stretchBegin_,
                        found);
  setParts(found, lineBegin_, line);
}

bool LineScanner::nextParsed(CatalogueLine& line) {
  const char* const begin = lineRun_.data() + lineBegin_;
  const char* const end = lineRun_.data() + lineRun_.size();
  const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', end - begin));
  const std::size_t lineEnd = cr ? cr - lineRun_.data() : lineRun_.size();
  parseCatalogueLine(lineRun_.substr(lineBegin_, lineEnd - lineBegin_), line);
  lineBegin_ = afterLine(lineEnd);
  return true;
}

void LineScanner::markStretch(std::size_t begin) {
  markOnly(begin);
  lineCount_ = listLines(structureMasks(), stretchEnd_ - begin, lines_.data());
  nextLine_ = 0;
}

void LineScanner::markOnly(std::size_t begin) {
  stretchBegin_ = begin;
  stretchEnd_ = std::min(lineRun_.size(), begin + stretchBytes_);
  markStructure(lineRun_.data() + begin, stretchEnd_ - begin, lineRun_.size() - begin,
                structureMasks());
  // The next stretch is on its way from memory while this one's lines are taken.
  prefetch(lineRun_.data() + stretchEnd_,
           lineRun_.data() + std::min(lineRun_.size(), stretchEnd_ + stretchBytes_));
  lineCount_ = 0;
  nextLine_ = 0;
}

StructureMasks LineScanner::structureMasks() {
  return {masks_.data() + kLineEnds * maskWords_, masks_.data() + kBars * maskWords_,
          masks_.data() + kDriveMarkers * maskWords_};
}

MarkedStretch LineScanner::markAt(std::size_t begin) {
  markOnly(begin);
  // Kernels may read two words past the stretch; they see no bit of an earlier one there.
  const std::size_t used = (stretchEnd_ - begin + 63) / 64;
  for (std::size_t index = 0; index < kMaskCount; ++index) {
    std::uint64_t* const words = masks_.data() + index * maskWords_;
    words[used] = 0;
    words[used + 1] = 0;
  }
  return {lineRun_.data() + begin, stretchEnd_ - begin, lineRun_.data() + lineRun_.size(),
          structureMasks()};
}

std::size_t LineScanner::lineAt(std::size_t begin, CatalogueLine& line) {
  lineBegin_ = begin;
  if (begin < stretchBegin_ || begin >= stretchEnd_) markStretch(begin);
  const std::size_t lineEnd = scanLongLine(line);
  line.text = lineRun_.substr(begin, lineEnd - begin);
  lineBegin_ = afterLine(lineEnd);
  return lineBegin_;
}

// A line whose CR lies beyond the stretch, or that has none: followed stretch by stretch, with
// its parts in positions of lineRun_ until it ends.
std::size_t LineScanner::scanLongLine(CatalogueLine& line) {
  parts::PartPositions found;
  std::size_t lineEnd = npos;
  for (std::size_t from = lineBegin_; lineEnd == npos; from = stretchEnd_) {
    if (from >= stretchEnd_) markStretch(from);
    const std::size_t bits = stretchEnd_ - stretchBegin_;
    const std::size_t cr = parts::firstSet(mask(kLineEnds), from - stretchBegin_, bits);
    parts::addParts<true>(structureMasks(), from - stretchBegin_, cr, stretchBegin_, found);
    if (cr != bits || stretchEnd_ == lineRun_.size()) lineEnd = stretchBegin_ + cr;
  }
  setParts(found, lineBegin_, line);
  return lineEnd;
}

}  // namespace sorvelin
