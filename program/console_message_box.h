#pragma once

#include <string>

#include "buffered_writer.h"
#include "message_box.h"
#include "output_gate.h"

namespace sorvelin {

// The message boxes of an operation without a window. An information message (the result of a
// conversion) goes to standard output as one line; every other message goes to standard
// error as a diagnostic line, one about a catalogue line as "<file>:<line>: <text>". A file
// name that holds control characters or bytes that are not UTF-8 is shell-quoted in them
// (see shellQuoted), so that it can neither pass for another line nor reach the terminal as an
// escape sequence; other names are shown as they are. Each call returns at once, as if OK had
// been pressed. The lines for standard error are gathered and
// written in blocks, at the latest before the next information message and on destruction,
// so that an operation with many messages stays fast. Before an information message, when catalogue
// lines failed the bar check since the last one, one more line says how many, so that the
// count is still there when only the end of the messages is read. Every write passes through
// `gate` when one is given, which must outlive the box; an information message, the operation's
// last word, first ends the gate's drawing.
class ConsoleMessageBox : public MessageBox {
 public:
  explicit ConsoleMessageBox(OutputGate* gate = nullptr);
  ConsoleMessageBox(const ConsoleMessageBox&) = delete;
  ConsoleMessageBox& operator=(const ConsoleMessageBox&) = delete;
  ~ConsoleMessageBox() override;

  void information(std::string_view text, std::string_view title) override;
  void plain(std::string_view text) override;
  void plainAboutLine(std::string_view fileName, std::uint64_t lineNumber,
                      std::string_view text) override;
  void warning(std::string_view text) override;
  void error(std::string_view text) override;
  QuotedName quotedName(std::string_view fileName) const override;

  // Writes the gathered lines to standard error.
  void flush();

  bool warned() const { return warned_; }
  bool failed() const { return failed_; }
  // The errno of a failed write to standard output, or 0.
  int outputError() const { return output_.error(); }

 private:
  static constexpr std::size_t kFlushSize = 64 * 1024;

  void report(std::string_view text);
  // Reports how many lines failed the bar check, if any did, and starts counting anew.
  void reportBarCheckCount();

  OutputGate* const gate_;
  BufferedWriter output_;
  BufferedWriter errors_;
  bool warned_ = false;
  bool failed_ = false;
  std::uint64_t barCheckFailures_ = 0;  // since the last information message
};

}  // namespace sorvelin
