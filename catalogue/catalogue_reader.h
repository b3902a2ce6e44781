#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "unique_fd.h"

namespace sorvelin {

// Reads one catalogue file in large blocks and hands it out as runs of whole lines, so that
// callers can scan many lines at once without copying them.
//
// A line ends at CR LF or at a CR that no LF follows; an LF alone is an ordinary character.
// Only the current run and the start of the next line are held, never the whole file, but a
// single line longer than a block is held whole.
class CatalogueReader {
 public:
  static constexpr std::size_t kBlockSize = 256 * 1024;

  // Takes ownership of `fd`, an open file positioned where reading starts. `blockSize` > 0.
  explicit CatalogueReader(UniqueFd fd, std::size_t blockSize = kBlockSize);
  CatalogueReader(const CatalogueReader&) = delete;
  CatalogueReader& operator=(const CatalogueReader&) = delete;
  ~CatalogueReader();

  // Opens the catalogue file `name` (relative names resolve against the working directory).
  // Returns an invalid descriptor and sets `errnum` when it cannot be opened or is a directory.
  static UniqueFd open(const std::string& name, int& errnum);

  // Sets `chunk` to the next run of whole lines, each followed by its line end, except that
  // the file's last line may have none. The run stays valid until the next call. Returns
  // false at the end of the file or after a read error (then readError() is non-zero).
  bool nextChunk(std::string_view& chunk);

  // errno of the read that failed, 0 if none has.
  int readError() const { return readError_; }

 private:
  struct FreeDeleter {
    void operator()(char* p) const;
  };

  void compact();
  bool reserveBlock();

  UniqueFd fd_;
  std::size_t blockSize_;
  std::unique_ptr<char, FreeDeleter> buffer_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;   // start of the bytes not yet handed out
  std::size_t end_ = 0;     // end of the bytes read
  bool pendingLf_ = false;  // the last run ended in a CR at the end of the bytes read
  bool atEnd_ = false;
  int readError_ = 0;
};

}  // namespace sorvelin
