#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "guarded_mapping.h"
#include "unique_fd.h"

namespace sorvelin {

// The longest catalogue line this machine is asked to hold: a quarter of its physical memory,
// or half of what an address-space limit leaves, whichever is less.
std::size_t machineMaxLineBytes();

// Reads one catalogue file and hands it out as runs of whole lines of about a block each, so
// that callers can scan many lines at once without copying them. A regular file is read
// through mappings of a bounded window of it, other files with read().
//
// A line ends at CR LF or at a CR that no LF follows; an LF alone is an ordinary character.
// Only the current run and the start of the next line are held, never the whole file, but a
// single line longer than a block is held whole, up to `maxLineBytes`.
class CatalogueReader {
 public:
  static constexpr std::size_t kBlockSize = 256 * 1024;

  // Takes ownership of `fd`, an open file positioned where reading starts. `blockSize` > 0.
  explicit CatalogueReader(UniqueFd fd, std::size_t blockSize = kBlockSize,
                           std::size_t maxLineBytes = machineMaxLineBytes());
  CatalogueReader(const CatalogueReader&) = delete;
  CatalogueReader& operator=(const CatalogueReader&) = delete;
  ~CatalogueReader();

  // Opens the catalogue file `name` (relative names resolve against the working directory),
  // waiting while another program's lease on it is broken. Returns an invalid descriptor and
  // sets `errnum` when it cannot be opened or is not a regular file.
  static UniqueFd open(const std::string& name, int& errnum);

  // Sets `chunk` to the next run of whole lines, each followed by its line end, except that
  // the file's last line may have none. The run stays valid until the next call. Returns
  // false at the end of the file, after a read error or at a line longer than the limit
  // (then readError() is non-zero); the lines before it have all been handed out.
  bool nextChunk(std::string_view& chunk);

  // errno of the read that failed (ENOMEM when a line outgrew memory or the limit), 0 if none.
  int readError() const { return readError_; }
  // True when reading stopped at a line longer than maxLineBytes().
  bool lineTooLong() const { return lineTooLong_; }
  std::size_t maxLineBytes() const { return maxLineBytes_; }
  // Number of lines handed out so far, counted by reading those bytes again; nullopt when they
  // cannot be read again. Meant for reporting where reading stopped, not for every run.
  std::optional<std::uint64_t> linesHandedOut() const;

 private:
  struct FreeDeleter {
    void operator()(char* p) const;
  };

  void compact();
  bool reserveBlock();

  bool fail(int errnum);
  bool nextMappedChunk(std::string_view& chunk);
  bool nextReadChunk(std::string_view& chunk);
  bool mapFrom(std::uint64_t position, std::size_t length, int& errnum);
  bool refreshFileSize();

  UniqueFd fd_;
  std::size_t blockSize_;
  std::size_t maxLineBytes_;
  bool mapped_ = false;  // reading through mapping_ rather than read()
  GuardedMapping mapping_;
  std::uint64_t mappedOffset_ = 0;  // file offset of mapping_.data()
  std::uint64_t fileSize_ = 0;      // as last seen
  std::unique_ptr<char, FreeDeleter> buffer_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;          // start of the bytes not yet handed out
  std::size_t end_ = 0;            // end of the bytes read
  bool pendingLf_ = false;         // the last run ended in a CR at the end of the bytes read
  std::uint64_t startOffset_ = 0;  // where reading started
  std::uint64_t consumed_ = 0;     // bytes handed out since then, those before begin_
  bool endsUnterminated_ = false;  // the last line handed out had no line end
  bool atEnd_ = false;
  bool lineTooLong_ = false;
  int readError_ = 0;
};

}  // namespace sorvelin
