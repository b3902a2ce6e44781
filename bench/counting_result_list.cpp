/*
 * Counts each line and, once writeTo() has opened a file, gathers the lines in pending_ and writes
 * them in large pieces. The first write error is kept and stops further writing, while counting
 * goes on; finish() reports it.
 */
#include "counting_result_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "write_all.h"

namespace sorvelin::bench {

bool CountingResultList::writeTo(const std::string& path, int& errnum) {
  fd_.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd_) {
    errnum = errno;
    return false;
  }
  pending_.reserve(2 * kFlushSize);
  return true;
}

bool CountingResultList::finish(int& errnum) {
  flush();
  if (const int closeError = fd_.close(); closeError != 0 && writeError_ == 0) {
    writeError_ = closeError;
  }
  errnum = writeError_;
  return writeError_ == 0;
}

void CountingResultList::clear() {
  lines_ = 0;
  bytes_ = 0;
  pending_.clear();
  // Truncating leaves the file offset where it was; without the seek, the next write would leave a
  // gap of zeros.
  if (fd_ && (::ftruncate(fd_.get(), 0) != 0 || ::lseek(fd_.get(), 0, SEEK_SET) != 0)) {
    writeError_ = errno;
  }
}

void CountingResultList::append(std::string_view line) {
  ++lines_;
  bytes_ += line.size();
  if (!fd_) return;
  pending_ += line;
  pending_ += "\r\n";
  if (pending_.size() >= kFlushSize) flush();
}

void CountingResultList::flush() {
  if (writeError_ == 0) writeError_ = writeAll(fd_.get(), pending_);
  pending_.clear();
}

}  // namespace sorvelin::bench
