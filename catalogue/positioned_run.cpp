#include "positioned_run.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace sorvelin {
namespace {

// Read beyond a run's end at first, where its last line most likely ends.
constexpr std::size_t kSlack = 16 * 1024;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// The bytes of a file from one offset on, read by position into a PlacedBuffer.
class RunReading {
 public:
  RunReading(const ByteSource& source, std::uint64_t from, std::uint64_t sizeAtStart,
             PlacedBuffer& buffer)
      : source_(source), from_(from), sizeAtStart_(sizeAtStart), buffer_(buffer) {}

  // Reads up to `bytes` more, fewer at the file's end; false, with error() set, when a read
  // failed or memory is short.
  bool readMore(std::size_t bytes) {
    if (!buffer_.reserve(from_, held_ + bytes, held_)) return fail(ENOMEM);
    char* const data = buffer_.data();
    std::size_t got = 0;
    while (got < bytes) {
      const ssize_t n = source_.readAt(data + held_ + got, bytes - got, from_ + held_ + got);
      if (n < 0) return fail(errno);
      got += static_cast<std::size_t>(n);
      // A regular file gives fewer bytes than asked for only at its end: no read more to see
      // it, which would be a third of the calls a small file takes.
      if (n == 0 || got < bytes) {
        ended_ = true;
        break;
      }
    }
    held_ += got;
    // A read that meets a truncation may copy the tail of the page the file is cut in after
    // the kernel has zeroed it; the size is set smaller before that, so the size seen after
    // the read tells which of the bytes read were never in the file.
    std::uint64_t size = 0;
    if (!source_.size(size)) return fail(errno);
    if (size < from_ + held_) {
      held_ = size > from_ ? static_cast<std::size_t>(size - from_) : 0;
      ended_ = cut_ = true;
    } else if (ended_ && from_ + held_ < sizeAtStart_) {
      cut_ = true;  // an end before the size the file had
    }
    return true;
  }

  const char* data() const { return buffer_.data(); }
  std::uint64_t from() const { return from_; }  // the offset of data()[0]
  std::size_t held() const { return held_; }
  bool ended() const { return ended_; }  // no byte after those held, or none genuine
  bool cut() const { return cut_; }      // the file turned out shorter than it was
  int error() const { return error_; }

 private:
  bool fail(int errnum) {
    error_ = errnum;
    return false;
  }

  const ByteSource& source_;
  const std::uint64_t from_;
  const std::uint64_t sizeAtStart_;
  PlacedBuffer& buffer_;
  std::size_t held_ = 0;
  bool ended_ = false;
  bool cut_ = false;
  int error_ = 0;
};

// Where the line after the CR at `cr` begins, among `held` bytes: past an LF that follows.
std::size_t afterLineEndAt(const char* data, std::size_t cr, std::size_t held) {
  return cr + 1 < held && data[cr + 1] == '\n' ? cr + 2 : cr + 1;
}

// The first line start at or after offset `start` (its index in `data`), kNone when the bytes
// held show none; `data` begins at `from`, less than three bytes before `start`.
std::size_t firstLineStart(const char* data, std::size_t held, std::uint64_t from,
                           std::uint64_t start) {
  for (std::size_t at = 0; at < held;) {
    const auto* cr = static_cast<const char*>(std::memchr(data + at, '\r', held - at));
    if (!cr) return kNone;
    const std::size_t next = afterLineEndAt(data, static_cast<std::size_t>(cr - data), held);
    if (from + next >= start) return next;
    at = static_cast<std::size_t>(cr - data) + 1;
  }
  return kNone;
}

// Ends `run` at the end of the bytes held, from `lineStart` on: at the last whole line where the
// file was cut (EIO), else with the file's last line, which has no line end.
void endAtFileEnd(const RunReading& reading, std::size_t lineStart, std::uint64_t from,
                  PositionedRun& run) {
  const char* const data = reading.data();
  const std::size_t held = reading.held();
  std::size_t end = held;
  if (reading.cut()) {
    const auto* cr = static_cast<const char*>(::memrchr(data + lineStart, '\r', held - lineStart));
    end = cr ? afterLineEndAt(data, static_cast<std::size_t>(cr - data), held) : lineStart;
    run.error = EIO;
  } else if (held > lineStart) {
    const char lastByte = data[held - 1];
    run.lastLineOpen =
        lastByte != '\r' && !(lastByte == '\n' && held >= lineStart + 2 && data[held - 2] == '\r');
  }
  run.lines = std::string_view(data + lineStart, end - lineStart);
  run.end = from + end;
}

// Sets `run` to the lines of `reading` from `lineStart` up to the first line start at or after
// `runEnd`, where the next run's lines begin, reading on as far as that takes.
void readToRunEnd(RunReading& reading, const RunPlace& place, std::uint64_t runEnd,
                  std::size_t lineStart, std::size_t maxLineBytes,
                  const std::function<void()>& beforeReadingOn, PositionedRun& run) {
  const std::uint64_t from = reading.from();
  std::size_t at = place.last ? reading.held()
                              : std::max<std::size_t>(lineStart, std::size_t(runEnd - from) - 2);
  std::size_t lastStart = kNone;  // where the line that reaches the bytes' end begins
  bool readingOn = false;         // past the first read
  for (;;) {
    const char* const data = reading.data();
    const std::size_t held = reading.held();
    const auto* cr =
        at < held ? static_cast<const char*>(std::memchr(data + at, '\r', held - at)) : nullptr;
    if (cr && (cr + 1 < data + held || reading.ended())) {
      const std::size_t next = afterLineEndAt(data, static_cast<std::size_t>(cr - data), held);
      if (from + next >= runEnd) {
        // The line that reaches past the run was read on beyond it, and is held to the limit
        // as a line outgrowing a read is.
        std::size_t crossing = lastStart;
        if (next - lineStart > maxLineBytes && crossing == kNone) {
          const std::size_t before = std::max(lineStart, std::size_t(runEnd - from) - 2);
          const auto* last =
              static_cast<const char*>(::memrchr(data + lineStart, '\r', before - lineStart));
          crossing =
              last ? afterLineEndAt(data, static_cast<std::size_t>(last - data), held) : lineStart;
        }
        if (crossing != kNone && next - crossing > maxLineBytes) {
          run.lines = std::string_view(data + lineStart, crossing - lineStart);
          run.end = from + crossing;
          run.error = ENOMEM;
          run.lineTooLong = true;
          return;
        }
        run.lines = std::string_view(data + lineStart, next - lineStart);
        run.end = from + next;
        return;
      }
      lastStart = next;
      at = static_cast<std::size_t>(cr - data) + 1;
      continue;
    }
    if (reading.ended()) {
      endAtFileEnd(reading, lineStart, from, run);
      return;
    }
    if (lastStart == kNone) {
      const std::size_t before = std::min(at, held);
      const auto* last =
          static_cast<const char*>(::memrchr(data + lineStart, '\r', before - lineStart));
      lastStart =
          last ? afterLineEndAt(data, static_cast<std::size_t>(last - data), held) : lineStart;
    }
    if (held - lastStart > maxLineBytes) {
      run.lines = std::string_view(data + lineStart, lastStart - lineStart);
      run.end = from + lastStart;
      run.error = ENOMEM;
      run.lineTooLong = true;
      return;
    }
    at = cr ? static_cast<std::size_t>(cr - data) : held;
    if (beforeReadingOn && std::exchange(readingOn, true) == false) beforeReadingOn();
    if (!reading.readMore(std::max<std::size_t>(place.bytes, kSlack))) {
      run.lines = std::string_view(reading.data() + lineStart, lastStart - lineStart);
      run.end = from + lastStart;
      run.error = reading.error();
      return;
    }
  }
}

}  // namespace

bool PlacedBuffer::reserve(std::uint64_t offset, std::size_t bytes, std::size_t keep) {
  const std::size_t place = static_cast<std::size_t>(offset % kPage);
  if (base_ && (place == place_ || keep == 0) && place + bytes <= capacity_) {
    place_ = place;
    return true;
  }
  // Grown by half again at least; pages not yet written take no memory.
  const std::size_t wanted = std::max(place + bytes, capacity_ + capacity_ / 2);
  const std::size_t capacity = (wanted + kPage - 1) / kPage * kPage;
  void* const memory =
      base_ ? ::mremap(base_, capacity_, capacity, MREMAP_MAYMOVE)
            : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  base_ = static_cast<char*>(memory);
  capacity_ = capacity;
  // The bytes kept stay where they were in their pages: `place` is theirs.
  place_ = place;
  return true;
}

void PlacedBuffer::reset() {
  if (base_) ::munmap(base_, capacity_);
  base_ = nullptr;
  capacity_ = 0;
}

PositionedRun readRunAt(const ByteSource& source, const RunPlace& place, std::uint64_t sizeAtStart,
                        std::size_t maxLineBytes, PlacedBuffer& buffer,
                        const std::function<void()>& beforeReadingOn) {
  // Two bytes before the run tell whether a line starts at its first byte: a CR, or a CR LF.
  const std::uint64_t from =
      place.start - std::min<std::uint64_t>(2, place.start - source.startOffset());
  const std::uint64_t runEnd =
      place.last ? std::numeric_limits<std::uint64_t>::max() : place.start + place.bytes;
  const std::uint64_t wanted =
      (place.last ? std::max(sizeAtStart, place.start) : runEnd) - from + kSlack;
  RunReading reading(source, from, sizeAtStart, buffer);
  PositionedRun run;
  run.end = place.start;
  if (!reading.readMore(static_cast<std::size_t>(wanted))) {
    run.error = reading.error();
    return run;
  }
  const std::size_t lineStart =
      from == place.start ? 0 : firstLineStart(reading.data(), reading.held(), from, place.start);
  if (lineStart == kNone || from + lineStart >= runEnd) {
    // No line starts in the run; the file's cut is told where it is met.
    run.end = from + reading.held();
    if (reading.cut()) run.error = EIO;
    return run;
  }
  readToRunEnd(reading, place, runEnd, lineStart, maxLineBytes, beforeReadingOn, run);
  return run;
}

}  // namespace sorvelin
