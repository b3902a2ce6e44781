#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvelin {

// Bytes gathered for a file descriptor and written in large blocks, so that there is one
// write for many small pieces. A piece of at least the write-through size goes out at once,
// after the bytes held before it, from where it stands rather than copied. After a write has
// failed nothing more is written, and the errno of that write stays. The descriptor is not
// owned.
class BufferedWriter {
 public:
  static constexpr std::size_t kWriteThroughSize = 64 * 1024;

  // Writes to `fd` (-1: none until setDescriptor()) once `flushSize` bytes are held.
  BufferedWriter(int fd, std::size_t flushSize, std::size_t writeThroughSize = kWriteThroughSize);
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  void setDescriptor(int fd);

  void append(char c) { bytes_ += c; }
  void append(std::string_view piece) {
    if (piece.size() >= writeThroughSize_ && fd_ >= 0) {
      writeThrough(piece);
    } else {
      bytes_ += piece;
    }
  }

  // Writes the bytes held once they reach the flush size. Returns false once a write failed.
  bool flushWhenFull() {
    if (bytes_.size() >= flushSize_) flush();
    return error_ == 0;
  }
  // Writes the bytes held. Returns 0, or the errno of the first write that failed.
  int flush();
  // Drops the bytes held; those written stay written.
  void clear() { bytes_.clear(); }

  // The errno of the first write that failed, or 0.
  int error() const { return error_; }
  // How many bytes were written, all of them before the first write that failed.
  std::uint64_t written() const { return written_; }
  std::string& bytes() { return bytes_; }

 private:
  void writeThrough(std::string_view piece);
  void write(std::string_view bytes);

  std::string bytes_;
  int fd_ = -1;
  std::size_t flushSize_ = 0;
  std::size_t writeThroughSize_ = kWriteThroughSize;
  int error_ = 0;
  std::uint64_t written_ = 0;
};

}  // namespace sorvelin
