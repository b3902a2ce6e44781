#include "output_result_list.h"

#include <sys/stat.h>

namespace sorvelin {

OutputResultList::OutputResultList(int fd, OutputGate* gate)
    : fd_(fd), gate_(gate), out_(fd, kBlockSize, kBlockSize) {
  // Only a regular file can be among the catalogue files.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    outputFile_ = FileIdentity{st.st_dev, st.st_ino};
}

void OutputResultList::clear() { out_.clear(); }

void OutputResultList::append(std::string_view line) {
  if (out_.error() != 0) return;
  // Only a line that makes the writer write needs the gate: one long enough to be written at
  // once, or one that fills the block.
  const bool writes =
      line.size() >= kBlockSize || out_.bytes().size() + line.size() + 2 >= kBlockSize;
  if (gate_ && writes) {
    gate_->pass(fd_, [&] { appendLine(line); });
  } else {
    appendLine(line);
  }
}

int OutputResultList::finish() {
  int error = 0;
  passThrough(gate_, fd_, [&] { error = out_.flush(); });
  return error;
}

void OutputResultList::appendLine(std::string_view line) {
  out_.append(line);
  out_.append("\r\n");
  out_.flushWhenFull();
}

}  // namespace sorvelin
