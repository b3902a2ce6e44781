/*
 * Gathers found lines in one block and writes it out when the next line does not fit, or at the
 * end.
 */
#include "output_result_list.h"

#include <sys/stat.h>

#include "write_all.h"

namespace sorvelin {

OutputResultList::OutputResultList(int fd, OutputGate* gate)
    : fd_(fd), gate_(gate), block_(std::make_unique_for_overwrite<char[]>(kBlockSize)) {
  // Only a regular file can be among the catalogue files.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    outputFile_ = FileIdentity{st.st_dev, st.st_ino};
}

void OutputResultList::appendAfterWrite(std::string_view line) {
  write(std::string_view(block_.get(), used_));
  used_ = 0;
  // A line of kBlockSize - 1 bytes already goes out directly; the empty line left in its place
  // then adds its CR LF to the emptied block.
  if (line.size() + 2 > kBlockSize) {
    write(line);
    line = {};
  }
  append(line);
}

void OutputResultList::write(std::string_view bytes) {
  if (error_ == 0 && !bytes.empty())
    passThrough(gate_, fd_, [&] { error_ = writeAll(fd_, bytes); });
}

int OutputResultList::finish() {
  write(std::string_view(block_.get(), used_));
  used_ = 0;
  return error_;
}

}  // namespace sorvelin
