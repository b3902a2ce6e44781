#include "output_result_list.h"

#include <sys/stat.h>

#include "write_all.h"

namespace sorvelin {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

OutputResultList::OutputResultList(int fd) : fd_(fd) {
  pending_.reserve(2 * kBlockSize);
  // Only a regular file can be among the catalogue files.
  struct stat st;
  if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
    outputFile_ = FileIdentity{st.st_dev, st.st_ino};
}

void OutputResultList::clear() { pending_.clear(); }

void OutputResultList::append(std::string_view line) {
  if (error_ != 0) return;
  // A line as long as a block is written from where it stands rather than copied.
  if (line.size() >= kBlockSize) {
    write(pending_);
    pending_.clear();
    write(line);
  } else {
    pending_ += line;
  }
  pending_ += kLineEnd;
  if (pending_.size() >= kBlockSize) {
    write(pending_);
    pending_.clear();
  }
}

int OutputResultList::finish() {
  write(pending_);
  pending_.clear();
  return error_;
}

void OutputResultList::write(std::string_view bytes) {
  if (error_ == 0) error_ = writeAll(fd_, bytes);
}

}  // namespace sorvelin
