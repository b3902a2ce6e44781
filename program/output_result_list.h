#pragma once

#include <cstddef>
#include <string>

#include "buffered_writer.h"
#include "output_gate.h"
#include "result_list.h"

namespace sorvelin {

// The lines a search finds, written to the file descriptor `fd` each followed by CR LF, as grep
// prints the lines of a catalogue with CR LF line ends; gathered into large blocks, so that
// there is one write for many lines. After a write has failed nothing more is written. Every
// write passes through `gate` when one is given, which must outlive the list.
class OutputResultList : public ResultList {
 public:
  static constexpr std::size_t kBlockSize = 256 * 1024;

  explicit OutputResultList(int fd, OutputGate* gate = nullptr);

  // Drops the lines not yet written; those written stay written.
  void clear() override;
  void append(std::string_view line) override;
  // The regular file that `fd` writes to, as it was when this list was made; none for a pipe,
  // a terminal or a device.
  std::optional<FileIdentity> outputFile() const override { return outputFile_; }

  // Writes what is gathered. Returns 0, or the errno of the first write that failed.
  int finish();

 private:
  void appendLine(std::string_view line);

  const int fd_;
  OutputGate* const gate_;
  BufferedWriter out_;
  std::optional<FileIdentity> outputFile_;
};

}  // namespace sorvelin
