#include "file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "write_all.h"

namespace sorvelin {

namespace {

// Below this size the kernel's first read-ahead takes in the whole file, and the hint to read
// ahead further would be one more system call for nothing: many small catalogues cost their
// system calls more than their bytes.
constexpr off_t kReadAheadHintFrom = 1 << 20;

}  // namespace

FileSource::FileSource(UniqueFd fd) : fd_(std::move(fd)) {
  if (!fd_) return;
  if (const off_t start = ::lseek(fd_.get(), 0, SEEK_CUR); start > 0)
    startOffset_ = static_cast<std::uint64_t>(start);
  struct stat st;
  if (::fstat(fd_.get(), &st) == 0) {
    file_ = FileIdentity{st.st_dev, st.st_ino};
    sized_ = S_ISREG(st.st_mode) && st.st_size > 0;
    if (st.st_size >= kReadAheadHintFrom) ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  }
}

FileSource::FileSource(UniqueFd fd, const struct stat& opened)
    : fd_(std::move(fd)),
      sized_(fd_ && S_ISREG(opened.st_mode) && opened.st_size > 0),
      file_(FileIdentity{opened.st_dev, opened.st_ino}),
      sizeAtOpen_(static_cast<std::uint64_t>(opened.st_size)) {
  if (sized_ && opened.st_size >= kReadAheadHintFrom)
    ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

ssize_t FileSource::read(char* into, std::size_t size) {
  return retryInterrupted([&] { return ::read(fd_.get(), into, size); });
}

ssize_t FileSource::readAt(char* into, std::size_t size, std::uint64_t offset) const {
  return retryInterrupted(
      [&] { return ::pread(fd_.get(), into, size, static_cast<off_t>(offset)); });
}

bool FileSource::size(std::uint64_t& bytes) const {
  struct stat st;
  if (::fstat(fd_.get(), &st) != 0) return false;
  bytes = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool FileSource::sizeAtOpen(std::uint64_t& bytes) const {
  if (!sizeAtOpen_) return size(bytes);
  bytes = *sizeAtOpen_;
  return true;
}

}  // namespace sorvelin
