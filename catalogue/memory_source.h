#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "byte_source.h"

namespace sorvelin {

// Bytes held in memory, handed out as a file of them would be; shortenTo() plays a file cut
// short while it is read.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)), size_(bytes_.size()) {}

  ssize_t read(char* into, std::size_t size) override {
    const std::size_t n = position_ < size_ ? std::min(size, size_ - position_) : 0;
    std::memcpy(into, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<ssize_t>(n);
  }
  bool readsAt() const override { return true; }
  ssize_t readAt(char* into, std::size_t size, std::uint64_t offset) const override {
    const std::size_t n = offset < size_ ? std::min<std::size_t>(size, size_ - offset) : 0;
    std::memcpy(into, bytes_.data() + offset, n);
    return static_cast<ssize_t>(n);
  }
  bool sized() const override { return !bytes_.empty(); }
  bool size(std::uint64_t& bytes) const override {
    bytes = size_;
    return true;
  }

  // Ends the bytes at `size` from now on, as a truncation would.
  void shortenTo(std::size_t size) { size_ = std::min(size, size_); }

 private:
  std::string bytes_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace sorvelin
