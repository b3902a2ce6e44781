#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "line_outcome.h"

namespace sorvelin {

// The import lines of one run of catalogue lines, built in place, and what is to be told of
// the run's lines. A long piece is not copied but referred to where it stands, so that a line
// of any length costs no second copy; what it refers to must outlive the pieces' use. Its
// memory is kept from one run to the next.
class ConvertedRun {
 public:
  // Pieces of at least this many bytes are referred to, not copied.
  static constexpr std::size_t kReferredSize = 64 * 1024;

  // Where at least `bytes` more bytes may be written after those held; grow() then takes them.
  char* room(std::size_t bytes) {
    if (capacity_ - size_ < bytes) reserve(size_ + bytes);
    return data_.get() + size_;
  }
  void grow(std::size_t written) { size_ += written; }
  void append(char c) { *room(1) = c, grow(1); }
  // Appends `piece`, a long one as a reference to it.
  void append(std::string_view piece) {
    if (piece.size() >= kReferredSize) {
      referred_.push_back({size_, piece});
      return;
    }
    char* const at = room(piece.size());
    if (!piece.empty()) __builtin_memcpy(at, piece.data(), piece.size());
    grow(piece.size());
  }

  // Calls `onPiece(std::string_view)` for the bytes in order, pieces of them at a time, until
  // it returns false; returns false then.
  template <class OnPiece>
  bool forEachPiece(OnPiece&& onPiece) const {
    std::size_t copied = 0;  // of the bytes held, those already handed on
    for (const Referred& piece : referred_) {
      if (piece.after > copied &&
          !onPiece(std::string_view(data_.get() + copied, piece.after - copied)))
        return false;
      copied = piece.after;
      if (!onPiece(piece.bytes)) return false;
    }
    return size_ == copied || onPiece(std::string_view(data_.get() + copied, size_ - copied));
  }
  // All the bytes, as one string; for tests.
  std::string text() const {
    std::string all;
    forEachPiece([&](std::string_view piece) { return all.append(piece), true; });
    return all;
  }

  // Empties the run for the next one, keeping the memory and whether it lists.
  void clear() {
    size_ = 0;
    referred_.clear();
    lines = 0;
    unconverted = 0;
    barCheckFailed.clear();
    listed.clear();
  }

  std::uint64_t lines = 0;        // lines of the run
  std::uint64_t unconverted = 0;  // lines that gave no import line
  // The lines, numbered from 1 within the run, in order, whose drive letter has no bar before
  // it; their import lines are there all the same.
  std::vector<std::uint64_t> barCheckFailed;
  // Whether the run lists its lines in `listed`; off, it costs nothing.
  bool listing = false;
  // With `listing`, every line of the run that gave no import line or failed the bar check, in
  // order, with what became of it; its text lies in the run that was converted.
  std::vector<ListedLine> listed;

 private:
  struct Referred {
    std::size_t after;  // the bytes held before it
    std::string_view bytes;
  };
  struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
  };
  void reserve(std::size_t bytes);

  std::unique_ptr<char, FreeDeleter> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::vector<Referred> referred_;
};

}  // namespace sorvelin
