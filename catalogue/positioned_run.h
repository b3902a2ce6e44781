#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "byte_source.h"

namespace sorvelin {

// Memory for the bytes of one positioned run, placed so that each read lands where its file
// offset lies in its page: the kernel copies a read much faster so than across page places.
// Its own pages, so that it grows without a copy (a long line is held once) and goes back
// whole.
class PlacedBuffer {
 public:
  static constexpr std::size_t kPage = 4096;

  PlacedBuffer() = default;
  PlacedBuffer(const PlacedBuffer&) = delete;
  PlacedBuffer& operator=(const PlacedBuffer&) = delete;
  ~PlacedBuffer() { reset(); }

  // Room for `bytes` from the place of `offset` on, keeping the first `keep` bytes held from
  // there; false, with nothing changed, when memory is short.
  bool reserve(std::uint64_t offset, std::size_t bytes, std::size_t keep);
  // Where the byte at the offset given to reserve() goes.
  char* data() const { return base_ + place_; }
  // Gives the memory back.
  void reset();
  void swap(PlacedBuffer& other) noexcept {
    std::swap(base_, other.base_);
    std::swap(capacity_, other.capacity_);
    std::swap(place_, other.place_);
  }
  std::size_t capacity() const { return capacity_; }

 private:
  char* base_ = nullptr;
  std::size_t capacity_ = 0;  // bytes from base_
  std::size_t place_ = 0;
};

// The lines of one run of a file read by position, and how its reading ended.
struct PositionedRun {
  std::string_view lines;     // whole lines, each with its line end; the file's last may have none
  std::uint64_t end = 0;      // offset just past the bytes of the run read, its lines' end or more
  bool lastLineOpen = false;  // `lines` ends in the file's last line, which has no line end
  int error = 0;              // EIO when the file turned out shorter, ENOMEM, or a read's errno
  bool lineTooLong = false;   // reading stopped at a line longer than the limit (error ENOMEM)
};

// Where a run lies in its file: it holds the lines that start in [start, start + bytes), to
// the end of the file when `last`.
struct RunPlace {
  std::uint64_t start = 0;
  std::uint64_t bytes = 0;
  bool last = false;
};

// Reads the lines of `source` (where readsAt(), from its startOffset() on) that start within
// `place`, reading on past it to the end of its last line, into `buffer`, on any thread; each
// run is read as its neighbours read theirs, so that the runs of a file taken one after the
// other hold its lines once each, in order. After the reads, the source's size tells which of
// the bytes read were in the file: a run that meets the file's new end holds the lines before
// it and tells EIO, as it does when the file ends before `sizeAtStart`; one that meets a line
// longer than `maxLineBytes` holds the lines before and tells ENOMEM and lineTooLong. Before it
// reads on past what its first read brought, for a long line, it calls `beforeReadingOn`
// when given, which may wait.
PositionedRun readRunAt(const ByteSource& source, const RunPlace& place, std::uint64_t sizeAtStart,
                        std::size_t maxLineBytes, PlacedBuffer& buffer,
                        const std::function<void()>& beforeReadingOn = {});

}  // namespace sorvelin
