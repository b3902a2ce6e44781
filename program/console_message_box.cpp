#include "console_message_box.h"

#include <unistd.h>

#include <cstdint>
#include <string>

#include "diagnostic.h"
#include "line_place.h"
#include "message_texts.h"
#include "quoted_name.h"

namespace sorvelin {

ConsoleMessageBox::ConsoleMessageBox(OutputGate* gate)
    : gate_(gate), output_(STDOUT_FILENO, kFlushSize), errors_(STDERR_FILENO, kFlushSize) {}

ConsoleMessageBox::~ConsoleMessageBox() { flush(); }

namespace {

// How many lines failed the bar check, each converted all the same.
std::string barCheckCountText(std::uint64_t lines) {
  if (lines == 1) return "1 line failed the bar check; it was written with an empty middle part";
  return std::to_string(lines) +
         " lines failed the bar check; each was written with an empty middle part";
}

}  // namespace

void ConsoleMessageBox::information(std::string_view text, std::string_view) {
  reportBarCheckCount();
  // Standard error first, so that a terminal shows the messages before the result.
  flush();
  // The result is an operation's last word: no progress line comes after it.
  endDrawing(gate_);
  passThrough(gate_, STDOUT_FILENO, [&] {
    output_.append(text);
    output_.append('\n');
    output_.flush();
  });
}

void ConsoleMessageBox::plain(std::string_view text) { report(text); }

void ConsoleMessageBox::plainAboutLine(std::string_view fileName, std::uint64_t lineNumber,
                                       std::string_view text) {
  if (text == kBarCheckFailedText) ++barCheckFailures_;
  std::string placed = linePlace(fileName, lineNumber);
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
  return QuotedName{quotedForTerminal(fileName)};
}

void ConsoleMessageBox::flush() {
  // Nothing can be done about a standard error that cannot be written.
  if (errors_.bytes().empty()) return;
  passThrough(gate_, STDERR_FILENO, [this] { (void)errors_.flush(); });
}

void ConsoleMessageBox::reportBarCheckCount() {
  if (barCheckFailures_ == 0) return;
  report(barCheckCountText(barCheckFailures_));
  barCheckFailures_ = 0;
}

void ConsoleMessageBox::report(std::string_view text) {
  const std::string line = diagnosticLine(text);
  // A line that long is written at once, after those held.
  if (line.size() >= BufferedWriter::kWriteThroughSize) {
    passThrough(gate_, STDERR_FILENO, [&] { errors_.append(line); });
    return;
  }
  errors_.append(line);
  if (errors_.bytes().size() >= kFlushSize) flush();
}

}  // namespace sorvelin
