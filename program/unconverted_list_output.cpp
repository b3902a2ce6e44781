#include "unconverted_list_output.h"

#include <sys/stat.h>

#include <charconv>

#include "line_place.h"

namespace sorvelin {

UnconvertedListOutput::UnconvertedListOutput(int fd, OutputGate* gate)
    : gate_(gate), fd_(fd), output_(fd, kFlushSize) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    outputFile_ = FileIdentity{st.st_dev, st.st_ino};
}

void UnconvertedListOutput::add(std::string_view fileName, std::uint64_t lineNumber,
                                LineOutcome outcome, std::string_view) {
  if (output_.error() != 0) return;
  if (!told_ || fileName != lastFile_) {
    lastFile_.assign(fileName);
    lastPlace_ = placedFileName(fileName);
    lastPlace_ += ':';
    told_ = true;
  }
  output_.append(lastPlace_);
  char digits[24];
  const std::to_chars_result number = std::to_chars(digits, digits + sizeof digits, lineNumber);
  output_.append(std::string_view(digits, static_cast<std::size_t>(number.ptr - digits)));
  output_.append(": ");
  output_.append(outcomeReasonText(outcome));
  output_.append('\n');
  if (output_.bytes().size() >= kFlushSize) (void)finish();
}

int UnconvertedListOutput::finish() {
  if (!output_.bytes().empty()) passThrough(gate_, fd_, [this] { (void)output_.flush(); });
  return output_.error();
}

}  // namespace sorvelin
