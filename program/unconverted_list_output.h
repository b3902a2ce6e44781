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
// the order told. A thread of the list's own puts them together and writes them in blocks, so
// that the conversion reads on meanwhile; what waits for it is bounded, and a conversion that
// lists nothing starts no thread. After a write has failed nothing more is written. Every write
// passes through `gate` when one is given, which must outlive the list.
class UnconvertedListOutput : public UnconvertedLines {
 public:
  explicit UnconvertedListOutput(int fd, OutputGate* gate = nullptr);
  UnconvertedListOutput(const UnconvertedListOutput&) = delete;
  UnconvertedListOutput& operator=(const UnconvertedListOutput&) = delete;
  // Writes what is told, as finish() does.
  ~UnconvertedListOutput() override;

  void add(std::string_view fileName, std::uint64_t lineNumber, LineOutcome outcome,
           std::string_view text) override;
  void addRun(std::string_view fileName, std::uint64_t linesBefore,
              std::span<const ListedLine> lines) override;
  // Writes what is told before the conversion reports its result.
  void allTold() override { (void)finish(); }

  // Writes every line told and waits until it is written. Returns 0, or the errno of the first
  // write that failed.
  int finish();
  // The regular file that `fd` writes to, as it was when this list was made; none for a pipe,
  // a terminal or a device.
  std::optional<FileIdentity> outputFile() const { return outputFile_; }

 private:
  static constexpr std::size_t kBlockSize = 256 * 1024;
  // Lines told and not yet put together, at most.
  static constexpr std::size_t kWaitingLines = 256 * 1024;

  // A line of a file, by its number in the file.
  struct Numbered {
    std::uint64_t line;
    LineOutcome outcome;
  };
  // Lines of one file, in order.
  struct Told {
    std::string place;  // the file's name as placed, with the colon after it
    std::vector<Numbered> lines;
  };
  // Bytes of lines, in memory that is never cleared first.
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;
    // Makes room for `more` bytes after those held, keeping them.
    void reserve(std::size_t more);
  };

  bool startWriter();  // false when no thread can be started
  // Puts `told` together at the end of block_, writing full blocks out.
  void putTogether(const Told& told);
  void write();  // block_, with the mutex not held
  void writeTold();

  OutputGate* const gate_;
  const int fd_;
  std::optional<FileIdentity> outputFile_;
  Block block_;  // the writer's, or the caller's where there is none

  std::mutex mutex_;
  std::condition_variable changed_;  // lines told, lines put together, or the end
  std::deque<Told> waiting_;
  std::size_t waitingLines_ = 0;
  bool ending_ = false;
  int error_ = 0;
  std::thread writer_;
  bool threadless_ = false;  // no writer could be started: lines are written in place
};

}  // namespace sorvelin
