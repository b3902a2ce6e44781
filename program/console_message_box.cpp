#include "console_message_box.h"

#include <unistd.h>

#include "diagnostic.h"
#include "quoted_name.h"
#include "write_all.h"

namespace sorvelin {
namespace {

constexpr std::size_t kFlushSize = 64 * 1024;

}  // namespace

ConsoleMessageBox::~ConsoleMessageBox() { flush(); }

void ConsoleMessageBox::information(std::string_view text, std::string_view) {
  // Standard error first, so that a terminal shows the messages before the result.
  flush();
  std::string line(text);
  line += '\n';
  if (outputError_ == 0) outputError_ = writeAll(STDOUT_FILENO, line);
}

void ConsoleMessageBox::plain(std::string_view text) { report(text); }

void ConsoleMessageBox::plainAboutLine(std::string_view fileName, std::uint64_t lineNumber,
                                       std::string_view text) {
  std::string placed =
      hasUnshownCharacters(fileName) ? shellQuoted(fileName) : std::string(fileName);
  placed += ':';
  placed += std::to_string(lineNumber);
  placed += ": ";
  placed += text;
  report(placed);
}

void ConsoleMessageBox::warning(std::string_view text) {
  warned_ = true;
  report(text);
}

void ConsoleMessageBox::error(std::string_view text) {
  failed_ = true;
  report(text);
}

QuotedName ConsoleMessageBox::quotedName(std::string_view fileName) const {
  return hasUnshownCharacters(fileName) ? QuotedName{shellQuoted(fileName)}
                                        : doubleQuoted(fileName);
}

void ConsoleMessageBox::flush() {
  // Nothing can be done about a standard error that cannot be written.
  (void)writeAll(STDERR_FILENO, pending_);
  pending_.clear();
}

void ConsoleMessageBox::report(std::string_view text) {
  pending_ += diagnosticLine(text);
  if (pending_.size() >= kFlushSize) flush();
}

}  // namespace sorvelin
