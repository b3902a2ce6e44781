#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "file_identity.h"
#include "output_gate.h"
#include "unconverted_lines.h"

namespace sorvelin {

// The lines a conversion leaves unconverted or that fail the bar check, written to the file
// descriptor `fd` as "<file>:<line>: <reason>" each (see linePlace and outcomeReasonText), in
// the order told. They are gathered in blocks, which a thread of the list's own writes, so
// that the conversion reads on while they go out; at most a few blocks wait, and a conversion
// that lists nothing starts no thread. After a write has failed nothing more is written. Every
// write passes through `gate` when one is given, which must outlive the list.
class UnconvertedListOutput : public UnconvertedLines {
 public:
  explicit UnconvertedListOutput(int fd, OutputGate* gate = nullptr);
  UnconvertedListOutput(const UnconvertedListOutput&) = delete;
  UnconvertedListOutput& operator=(const UnconvertedListOutput&) = delete;
  // Writes what is gathered, as finish() does.
  ~UnconvertedListOutput() override;

  void add(std::string_view fileName, std::uint64_t lineNumber, LineOutcome outcome,
           std::string_view text) override;
  void addRun(std::string_view fileName, std::uint64_t linesBefore,
              std::span<const ListedLine> lines) override;
  // Writes what is gathered before the conversion reports its result.
  void allTold() override { (void)finish(); }

  // Writes every line told and waits until it is written. Returns 0, or the errno of the first
  // write that failed.
  int finish();
  // The regular file that `fd` writes to, as it was when this list was made; none for a pipe,
  // a terminal or a device.
  std::optional<FileIdentity> outputFile() const { return outputFile_; }

 private:
  static constexpr std::size_t kBlockSize = 256 * 1024;
  static constexpr std::size_t kWaitingBlocks = 4;
  static constexpr std::size_t kSpareBlocks = 2;

  // Bytes of lines, in memory that is never cleared first.
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;
    // Makes room for `more` bytes after those held, keeping them.
    void reserve(std::size_t more);
  };

  // Hands the block being filled to the writer, waiting while kWaitingBlocks are waiting; the
  // `last` block of a list that has no writer yet is written here.
  void handOver(bool last);
  void write(const Block& block);  // with the mutex not held
  void writeBlocks();

  OutputGate* const gate_;
  const int fd_;
  std::optional<FileIdentity> outputFile_;
  Block block_;  // being filled

  std::mutex mutex_;
  std::condition_variable changed_;  // a block waits, one was written, or the end
  std::deque<Block> waiting_;
  std::vector<Block> spare_;  // written blocks, to be filled again
  bool ending_ = false;
  int error_ = 0;
  std::thread writer_;
  bool threadless_ = false;  // no writer: the blocks are written in place
};

}  // namespace sorvelin
