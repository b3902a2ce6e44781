#include "import_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "write_all.h"

namespace sorvelin {
namespace {

// The mode the new file gets: that of the file it replaces, or what a newly created file
// would get. Fails when an existing file of that name cannot be opened for writing, as
// replacing it by renaming would otherwise bypass its protection.
bool modeForReplacing(const std::string& name, mode_t& mode, int& errnum) {
  UniqueFd existing(::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!existing) {
    if (errno != ENOENT) {
      errnum = errno;
      return false;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
    return true;
  }
  struct stat st;
  if (::fstat(existing.get(), &st) != 0) {
    errnum = errno;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    errnum = EINVAL;  // a device or other special file: never replace it by a regular one
    return false;
  }
  mode = st.st_mode & 07777;
  return true;
}

}  // namespace

ImportFile::~ImportFile() { discard(); }

void ImportFile::discard() {
  if (tempName_.empty()) return;
  fd_.reset();
  ::unlink(tempName_.c_str());
  tempName_.clear();
}

bool ImportFile::create(std::string_view name, int& errnum) {
  name_ = name;
  mode_t mode = 0;
  if (!modeForReplacing(name_, mode, errnum)) return false;
  std::string temp = name_ + ".XXXXXX";
  fd_.reset(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd_) {
    errnum = errno;
    return false;
  }
  tempName_ = std::move(temp);
  if (::fchmod(fd_.get(), mode) != 0) {
    errnum = errno;
    discard();
    return false;
  }
  pending_.reserve(2 * kFlushSize);
  return true;
}

bool ImportFile::endLine() {
  pending_ += "\r\n";
  if (pending_.size() >= kFlushSize) return writePending();
  return writeError_ == 0;
}

void ImportFile::write(std::string_view bytes) {
  if (writeError_ == 0) writeError_ = writeAll(fd_.get(), bytes);
}

bool ImportFile::writePending() {
  write(pending_);
  pending_.clear();
  return writeError_ == 0;
}

bool ImportFile::commit(int& errnum) {
  if (!writePending()) {
    errnum = writeError_;
    discard();
    return false;
  }
  if (const int closeError = fd_.close(); closeError != 0) {
    errnum = closeError;
    discard();
    return false;
  }
  if (::rename(tempName_.c_str(), name_.c_str()) != 0) {
    errnum = errno;
    discard();
    return false;
  }
  tempName_.clear();
  return true;
}

}  // namespace sorvelin
