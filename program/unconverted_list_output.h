#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "buffered_writer.h"
#include "file_identity.h"
#include "output_gate.h"
#include "unconverted_lines.h"

namespace sorvelin {

// The lines a conversion leaves unconverted or that fail the bar check, written to the file
// descriptor `fd` as "<file>:<line>: <reason>" each (see linePlace and outcomeReasonText),
// gathered and written in blocks. After a write has failed nothing more is written. Every
// write passes through `gate` when one is given, which must outlive the list.
class UnconvertedListOutput : public UnconvertedLines {
 public:
  explicit UnconvertedListOutput(int fd, OutputGate* gate = nullptr);

  void add(std::string_view fileName, std::uint64_t lineNumber, LineOutcome outcome,
           std::string_view text) override;
  void addRun(std::string_view fileName, std::uint64_t linesBefore,
              std::span<const ListedLine> lines) override;
  // Writes what is gathered before the conversion reports its result.
  void allTold() override { (void)finish(); }

  // Writes what is gathered. Returns 0, or the errno of the first write that failed.
  int finish();
  // The regular file that `fd` writes to, as it was when this list was made; none for a pipe,
  // a terminal or a device.
  std::optional<FileIdentity> outputFile() const { return outputFile_; }

 private:
  static constexpr std::size_t kFlushSize = 256 * 1024;
  static constexpr std::size_t kBlockSize = 16 * 1024;

  OutputGate* const gate_;
  const int fd_;
  BufferedWriter output_;
  std::optional<FileIdentity> outputFile_;
  std::string block_;  // where lines are put together
};

}  // namespace sorvelin
