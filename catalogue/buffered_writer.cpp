#include "buffered_writer.h"

#include "write_all.h"

namespace sorvelin {

BufferedWriter::BufferedWriter(int fd, std::size_t flushSize, std::size_t writeThroughSize)
    : flushSize_(flushSize), writeThroughSize_(writeThroughSize) {
  setDescriptor(fd);
}

void BufferedWriter::setDescriptor(int fd) {
  fd_ = fd;
  // A block and a piece short of the write-through size fit without growing.
  if (fd_ >= 0) bytes_.reserve(flushSize_ + writeThroughSize_);
}

int BufferedWriter::flush() {
  write(bytes_);
  bytes_.clear();
  return error_;
}

void BufferedWriter::writeThrough(std::string_view piece) {
  flush();
  write(piece);
}

void BufferedWriter::write(std::string_view bytes) {
  if (error_ != 0 || bytes.empty()) return;
  error_ = writeAll(fd_, bytes);
  if (error_ == 0) written_ += bytes.size();
}

}  // namespace sorvelin
