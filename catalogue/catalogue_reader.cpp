#include "catalogue_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace sorvelin {

void CatalogueReader::FreeDeleter::operator()(char* p) const { std::free(p); }

CatalogueReader::CatalogueReader(UniqueFd fd, std::size_t blockSize)
    : fd_(std::move(fd)), blockSize_(std::max<std::size_t>(blockSize, 1)) {
  if (fd_) ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

CatalogueReader::~CatalogueReader() = default;

UniqueFd CatalogueReader::open(const std::string& name, int& errnum) {
  // O_NONBLOCK keeps a FIFO put in a catalogue file's place from blocking the open.
  UniqueFd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) {
    errnum = errno;
    return fd;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    errnum = errno;
    return UniqueFd();
  }
  if (S_ISDIR(st.st_mode)) {
    errnum = EISDIR;
    return UniqueFd();
  }
  if (!S_ISREG(st.st_mode)) {
    errnum = EINVAL;
    return UniqueFd();
  }
  return fd;
}

void CatalogueReader::compact() {
  if (begin_ == 0) return;
  std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  // After a line far longer than a block, give the memory back.
  if (capacity_ > 4 * blockSize_ && end_ <= blockSize_) {
    if (char* smaller = static_cast<char*>(std::realloc(buffer_.get(), 2 * blockSize_))) {
      buffer_.release();
      buffer_.reset(smaller);
      capacity_ = 2 * blockSize_;
    }
  }
}

bool CatalogueReader::reserveBlock() {
  if (capacity_ - end_ >= blockSize_) return true;
  // realloc moves large buffers by remapping pages, so a long line is not copied as it grows.
  const std::size_t wanted = std::max(2 * capacity_, end_ + blockSize_);
  char* grown = static_cast<char*>(std::realloc(buffer_.get(), wanted));
  if (!grown) return false;
  buffer_.release();
  buffer_.reset(grown);
  capacity_ = wanted;
  return true;
}

bool CatalogueReader::nextChunk(std::string_view& chunk) {
  compact();
  while (!atEnd_) {
    if (!reserveBlock()) {
      readError_ = ENOMEM;
      atEnd_ = true;
      begin_ = end_;
      return false;
    }
    char* const data = buffer_.get();
    const ssize_t n = ::read(fd_.get(), data + end_, blockSize_);
    if (n < 0) {
      if (errno == EINTR) continue;
      readError_ = errno;
      atEnd_ = true;
      begin_ = end_;  // a line cut short by the error is not handed out
      return false;
    }
    if (n == 0) {
      atEnd_ = true;
      break;
    }
    const std::size_t freshBegin = end_;
    end_ += static_cast<std::size_t>(n);
    if (pendingLf_) {
      // The run before ended in a CR at the end of a block; an LF here belongs to it. That
      // run was handed out whole, so nothing is held before these bytes.
      pendingLf_ = false;
      if (data[freshBegin] == '\n') ++begin_;
    }
    // Bytes held from before hold no CR, so the last CR can only be among the fresh ones.
    const auto* lastCr =
        static_cast<const char*>(::memrchr(data + freshBegin, '\r', end_ - freshBegin));
    if (!lastCr) continue;
    std::size_t stop = static_cast<std::size_t>(lastCr - data) + 1;
    if (stop < end_) {
      if (data[stop] == '\n') ++stop;
    } else {
      pendingLf_ = true;
    }
    chunk = std::string_view(data + begin_, stop - begin_);
    begin_ = stop;
    return true;
  }
  if (begin_ == end_) return false;
  chunk = std::string_view(buffer_.get() + begin_, end_ - begin_);
  begin_ = end_;
  return true;
}

}  // namespace sorvelin
