#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace sorvelin {

// A block of memory that runs of catalogue lines are read into. Whoever holds it keeps the run
// in it for as long as the run is needed: a reader hands its block over with a run and goes on
// in another (CatalogueReader::nextRun).
class RunBuffer {
 public:
  char* data() const { return data_.get(); }
  std::size_t capacity() const { return capacity_; }

  // Makes room for `bytes`, keeping what is held; may move it. False, with nothing changed,
  // when memory is short.
  bool resize(std::size_t bytes) {
    if (bytes == 0) {
      reset();
      return true;
    }
    // realloc moves large blocks by remapping pages, so a long line is not copied as it grows.
    char* const moved = static_cast<char*>(std::realloc(data_.get(), bytes));
    if (!moved) return false;
    (void)data_.release();
    data_.reset(moved);
    capacity_ = bytes;
    return true;
  }
  // Gives the memory back.
  void reset() {
    data_.reset();
    capacity_ = 0;
  }

 private:
  struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
  };

  std::unique_ptr<char, FreeDeleter> data_;
  std::size_t capacity_ = 0;
};

}  // namespace sorvelin
