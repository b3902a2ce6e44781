#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace sorvelin {

// Where import lines are built. Pieces are appended to a byte buffer; a piece of at least
// kWriteThroughSize bytes goes instead, after the bytes the buffer holds, to the writer given,
// so that a very long catalogue line is never copied whole into a second buffer.
class ImportBuffer {
 public:
  static constexpr std::size_t kWriteThroughSize = 64 * 1024;
  using Writer = std::function<void(std::string_view bytes)>;

  // Appends to `bytes`; with a `writer`, long pieces are written through it.
  explicit ImportBuffer(std::string& bytes, Writer writer = {})
      : bytes_(bytes), writer_(std::move(writer)) {}

  void append(char c) { bytes_ += c; }
  void append(std::string_view piece) {
    if (piece.size() >= kWriteThroughSize && writer_) {
      writeThrough(piece);
    } else {
      bytes_ += piece;
    }
  }

  std::string& bytes() { return bytes_; }

 private:
  void writeThrough(std::string_view piece) {
    writer_(bytes_);
    bytes_.clear();
    writer_(piece);
  }

  std::string& bytes_;
  Writer writer_;
};

}  // namespace sorvelin
