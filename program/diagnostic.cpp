/*
 * Builds the program's diagnostic lines and writes them to standard error, either as a string for
 * callers that gather lines or straight from the pieces without allocating.
 */
#include "diagnostic.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "system_error.h"
#include "write_all.h"

namespace sorvelin {
namespace {

constexpr std::string_view kSeparator = ": ";

}  // namespace

std::string diagnosticLine(std::string_view text) {
  std::string line;
  line.reserve(kProgramName.size() + kSeparator.size() + text.size() + 1);
  line += kProgramName;
  line += kSeparator;
  line += text;
  line += '\n';
  return line;
}

void printDiagnostic(std::string_view text) noexcept {
  // iovec has no const pointer, hence the casts; writev only reads the bytes.
  iovec parts[] = {
      {const_cast<char*>(kProgramName.data()), kProgramName.size()},
      {const_cast<char*>(kSeparator.data()), kSeparator.size()},
      {const_cast<char*>(text.data()), text.size()},
      {const_cast<char*>("\n"), 1},
  };
  iovec* next = parts;
  int left = 4;
  // A short write to a pipe or terminal leaves the rest of the line to write.
  while (left > 0) {
    const ssize_t n = retryInterrupted([&] { return ::writev(STDERR_FILENO, next, left); });
    if (n <= 0) return;
    std::size_t written = static_cast<std::size_t>(n);
    // Skips the parts written whole, empty ones included, then trims the next. After 19 bytes the
    // 18 of the name are done and the separator has its last byte left.
    while (left > 0 && written >= next->iov_len) {
      written -= next->iov_len;
      ++next;
      --left;
    }
    if (left > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + written;
      next->iov_len -= written;
    }
  }
}

void printOutputError(int errnum) {
  if (errnum != EPIPE) printDiagnostic("Cannot write standard output: " + systemErrorText(errnum));
}

}  // namespace sorvelin
