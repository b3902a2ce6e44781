#include "file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "write_all.h"

namespace sorvelin {

FileSource::FileSource(UniqueFd fd) : fd_(std::move(fd)) {
  if (!fd_) return;
  ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  if (const off_t start = ::lseek(fd_.get(), 0, SEEK_CUR); start > 0)
    startOffset_ = static_cast<std::uint64_t>(start);
  struct stat st;
  if (::fstat(fd_.get(), &st) == 0) {
    file_ = FileIdentity{st.st_dev, st.st_ino};
    sized_ = S_ISREG(st.st_mode) && st.st_size > 0;
  }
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

}  // namespace sorvelin
