#include "output_result_list.h"

#include <sys/stat.h>

namespace sorvelin {

OutputResultList::OutputResultList(int fd) : out_(fd, kBlockSize, kBlockSize) {
  // Only a regular file can be among the catalogue files.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    outputFile_ = FileIdentity{st.st_dev, st.st_ino};
}

void OutputResultList::clear() { out_.clear(); }

void OutputResultList::append(std::string_view line) {
  if (out_.error() != 0) return;
  out_.append(line);
  out_.append("\r\n");
  out_.flushWhenFull();
}

int OutputResultList::finish() { return out_.flush(); }

}  // namespace sorvelin
