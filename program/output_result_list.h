#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "output_gate.h"
#include "result_list.h"

namespace sorvelin {

// The lines a search finds, written to the file descriptor `fd` each followed by CR LF, as grep
// prints the lines of a catalogue with CR LF line ends; copied straight into one block of
// memory, so that there is one write for many lines. A line longer than the block is written
// from where it stands. After a write has failed nothing more is written. Every write passes
// through `gate` when one is given, which must outlive the list.
class OutputResultList : public ResultList {
 public:
  static constexpr std::size_t kBlockSize = 1024 * 1024;

  explicit OutputResultList(int fd, OutputGate* gate = nullptr);

  // Drops the lines not yet written; those written stay written.
  void clear() override { used_ = 0; }
  void append(std::string_view line) override {
    if (line.size() + 2 <= kBlockSize - used_) {  // room for the line and its CR LF
      char* const at = block_.get() + used_;
      std::memcpy(at, line.data(), line.size());
      at[line.size()] = '\r';
      at[line.size() + 1] = '\n';
      used_ += line.size() + 2;
      return;
    }
    appendAfterWrite(line);
  }
  // The regular file that `fd` writes to, as it was when this list was made; none for a pipe,
  // a terminal or a device.
  std::optional<FileIdentity> outputFile() const override { return outputFile_; }

  // Writes what is gathered. Returns 0, or the errno of the first write that failed.
  int finish();

 private:
  // Writes the block, then appends `line`, written at once when no block would hold it.
  void appendAfterWrite(std::string_view line);
  void write(std::string_view bytes);

  int fd_;
  OutputGate* gate_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;  // bytes of the block that hold lines
  int error_ = 0;
  std::optional<FileIdentity> outputFile_;
};

}  // namespace sorvelin
