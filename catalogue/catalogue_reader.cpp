#include "catalogue_reader.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "regular_file.h"

namespace sorvelin {

std::size_t machineMaxLineBytes() {
  const auto pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  std::uint64_t limit = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * pageSize / 4;
  rlimit addressSpace{};
  if (::getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY) {
    unsigned long long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const std::uint64_t used = pages * pageSize;
    const std::uint64_t left = addressSpace.rlim_cur > used ? addressSpace.rlim_cur - used : 0;
    limit = std::min(limit, left / 2);
  }
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(limit, std::numeric_limits<std::size_t>::max() / 2));
}

void CatalogueReader::FreeDeleter::operator()(char* p) const { std::free(p); }

CatalogueReader::CatalogueReader(UniqueFd fd, std::size_t blockSize, std::size_t maxLineBytes)
    : fd_(std::move(fd)),
      blockSize_(std::max<std::size_t>(blockSize, 1)),
      maxLineBytes_(maxLineBytes) {
  if (!fd_) return;
  ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  if (const off_t start = ::lseek(fd_.get(), 0, SEEK_CUR); start > 0)
    startOffset_ = static_cast<std::uint64_t>(start);
  // Files that say they are empty may still give bytes to read() (as those of /proc do).
  mapped_ = refreshFileSize() && fileSize_ > startOffset_;
}

bool CatalogueReader::refreshFileSize() {
  struct stat st;
  if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  fileSize_ = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool CatalogueReader::mapFrom(std::uint64_t position, std::size_t length, int& errnum) {
  if (!mapping_.map(fd_.get(), position, length, errnum)) return false;
  mappedOffset_ = position;
  return true;
}

bool CatalogueReader::nextChunk(std::string_view& chunk) {
  if (mapping_.damaged()) return fail(EIO);  // the file was shortened under the last run
  return mapped_ ? nextMappedChunk(chunk) : nextReadChunk(chunk);
}

bool CatalogueReader::nextMappedChunk(std::string_view& chunk) {
  // A window of many blocks, so that mapping costs little against reading.
  const std::size_t window = std::max<std::size_t>(32 * blockSize_, 64 * 1024);
  while (!atEnd_) {
    const std::uint64_t position = startOffset_ + consumed_;
    const std::uint64_t mappedEnd = mappedOffset_ + mapping_.size();
    if (!mapping_.data() || position >= mappedEnd) {
      if (position >= fileSize_ && (!refreshFileSize() || position >= fileSize_)) {
        atEnd_ = true;
        break;
      }
      int errnum = 0;
      if (!mapFrom(position, std::min<std::uint64_t>(window, fileSize_ - position), errnum)) {
        if (consumed_ > 0) return fail(errnum);
        mapped_ = false;  // a file that cannot be mapped is read
        return nextReadChunk(chunk);
      }
      continue;
    }
    const char* const p = mapping_.data() + (position - mappedOffset_);
    const char* const end = mapping_.data() + mapping_.size();
    if (pendingLf_) {
      // The run before ended in a CR at the end of a mapping; an LF here belongs to it.
      pendingLf_ = false;
      if (*p == '\n') {
        ++consumed_;
        continue;
      }
    }
    const std::size_t block = std::min<std::size_t>(end - p, blockSize_);
    const auto* cr = static_cast<const char*>(::memrchr(p, '\r', block));
    if (!cr) {
      // A line longer than a block: held whole, up to the limit.
      cr = static_cast<const char*>(std::memchr(p + block, '\r', end - (p + block)));
      if (cr && static_cast<std::size_t>(cr - p) > maxLineBytes_) {
        lineTooLong_ = true;
        return fail(ENOMEM);
      }
    }
    if (mapping_.damaged()) return fail(EIO);
    if (cr) {
      const char* stop = cr + 1;
      if (stop < end) {
        if (*stop == '\n') ++stop;
      } else {
        pendingLf_ = true;
      }
      chunk = std::string_view(p, stop - p);
      consumed_ += static_cast<std::uint64_t>(stop - p);
      return true;
    }
    // No line end in what is mapped: the file's last line, or one that goes on past the
    // mapping, which is then mapped again from its start, larger.
    const std::size_t held = static_cast<std::size_t>(end - p);
    if (mappedEnd >= fileSize_ && (!refreshFileSize() || mappedEnd >= fileSize_)) {
      chunk = std::string_view(p, held);
      consumed_ += held;
      endsUnterminated_ = true;
      atEnd_ = true;
      return true;
    }
    if (held > maxLineBytes_) {
      lineTooLong_ = true;
      return fail(ENOMEM);
    }
    int errnum = 0;
    const std::uint64_t wanted = std::min<std::uint64_t>(
        std::max<std::uint64_t>(2 * std::uint64_t(held), window), fileSize_ - position);
    if (!mapFrom(position, static_cast<std::size_t>(wanted), errnum)) return fail(errnum);
  }
  if (mapping_.damaged()) return fail(EIO);
  mapping_.unmap();
  return false;
}

CatalogueReader::~CatalogueReader() = default;

UniqueFd CatalogueReader::open(const std::string& name, int& errnum) {
  struct stat st;
  return openRegularFile(name, O_RDONLY, st, errnum);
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

bool CatalogueReader::fail(int errnum) {
  readError_ = errnum;
  atEnd_ = true;
  begin_ = end_;  // a line cut short is not handed out
  return false;
}

bool CatalogueReader::reserveBlock() {
  if (capacity_ - end_ >= blockSize_) return true;
  // realloc moves large buffers by remapping pages, so a long line is not copied as it grows.
  // Growth stops at the line limit, so that no more is reserved than a line may take.
  const std::size_t wanted =
      std::max(std::min(2 * capacity_, maxLineBytes_ + blockSize_), end_ + blockSize_);
  char* grown = static_cast<char*>(std::realloc(buffer_.get(), wanted));
  if (!grown) return false;
  buffer_.release();
  buffer_.reset(grown);
  capacity_ = wanted;
  return true;
}

bool CatalogueReader::nextReadChunk(std::string_view& chunk) {
  compact();
  while (!atEnd_) {
    // After compact() the bytes held are the start of one line.
    if (end_ - begin_ > maxLineBytes_) {
      lineTooLong_ = true;
      return fail(ENOMEM);
    }
    if (!reserveBlock()) return fail(ENOMEM);
    char* const data = buffer_.get();
    const ssize_t n = ::read(fd_.get(), data + end_, blockSize_);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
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
      if (data[freshBegin] == '\n') {
        ++begin_;
        ++consumed_;
      }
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
    consumed_ += stop - begin_;
    begin_ = stop;
    return true;
  }
  if (begin_ == end_) return false;
  chunk = std::string_view(buffer_.get() + begin_, end_ - begin_);
  consumed_ += end_ - begin_;
  begin_ = end_;
  endsUnterminated_ = true;
  return true;
}

std::optional<std::uint64_t> CatalogueReader::linesHandedOut() const {
  // Every line handed out ended in one CR, but for a last line without a line end.
  std::uint64_t lines = endsUnterminated_ ? 1 : 0;
  std::unique_ptr<char[]> block(new char[kBlockSize]);
  for (std::uint64_t offset = 0; offset < consumed_;) {
    const std::size_t wanted = std::min<std::uint64_t>(kBlockSize, consumed_ - offset);
    const ssize_t n =
        ::pread(fd_.get(), block.get(), wanted, static_cast<off_t>(startOffset_ + offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    const char* p = block.get();
    const char* const end = p + n;
    while ((p = static_cast<const char*>(std::memchr(p, '\r', end - p)))) {
      ++lines;
      ++p;
    }
    offset += static_cast<std::uint64_t>(n);
  }
  return lines;
}

}  // namespace sorvelin
