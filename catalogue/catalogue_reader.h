#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "byte_source.h"
#include "run_buffer.h"
#include "unique_fd.h"

namespace sorvelin {

// The longest catalogue line this process is asked to hold: a quarter of the least of the
// machine's memory, its control groups' limit and what its address-space limit leaves (see
// maxLineBytesWithin).
std::size_t machineMaxLineBytes();

// Reads one catalogue from its byte source and hands it out as runs of whole lines of about a
// block each, so that callers can scan many lines at once. The bytes handed out are the
// reader's own copy: a file changed or shortened afterwards cannot change them.
//
// A line ends at CR LF or at a CR that no LF follows; an LF alone is an ordinary character.
// Only the current run and the start of the next line are held, never the whole file, but a
// single line longer than a block is held whole, up to `maxLineBytes`. Every read lands at an
// address that shares its place in a 4 KiB page with the file offset read, where the kernel
// copies fastest.
class CatalogueReader {
 public:
  static constexpr std::size_t kBlockSize = 256 * 1024;

  // Reads `source` from where it stands. `blockSize` > 0.
  explicit CatalogueReader(std::unique_ptr<ByteSource> source, std::size_t blockSize = kBlockSize,
                           std::size_t maxLineBytes = machineMaxLineBytes());
  // Reads `fd`, an open file positioned where reading starts, and takes ownership of it.
  explicit CatalogueReader(UniqueFd fd, std::size_t blockSize = kBlockSize,
                           std::size_t maxLineBytes = machineMaxLineBytes());
  CatalogueReader(const CatalogueReader&) = delete;
  CatalogueReader& operator=(const CatalogueReader&) = delete;
  ~CatalogueReader();

  // Opens the catalogue file `name` (relative names resolve against the working directory),
  // waiting while another program's lease on it is broken. A symbolic link under the name is
  // followed only when it belongs to the user running the program or to the owner of the file
  // it leads to. Returns an invalid descriptor and sets `errnum` when it cannot be opened or is
  // not a regular file, kLinkNotFollowed for a link that is not followed.
  static UniqueFd open(const std::string& name, int& errnum);
  // As above, and sets `opened` to the fstat() of the file opened.
  static UniqueFd open(const std::string& name, int& errnum, struct stat& opened);

  // Sets `run` to the next run of whole lines, each followed by its line end, except that
  // the file's last line may have none. The run stays valid until the next call. Returns
  // false at the end of the file, after a read error, at a line longer than the limit, or
  // where a regular file turned out shorter than it was (then readError() is non-zero); the
  // lines before have all been handed out, a line the shortening cut is not.
  bool nextRun(std::string_view& lineRun);
  // As above, but the run is handed out in `held`, which then stays valid until `held` is
  // given to the reader again: the reader takes `held`'s memory (of any size, or none) to go
  // on in, and gives `held` its own block, which holds the run.
  bool nextRun(std::string_view& lineRun, RunBuffer& held);

  // Reads about `bytes` (> 0) at a time from the next call on.
  void setBlockSize(std::size_t bytes) { blockSize_ = bytes; }

  // errno of the read that failed (ENOMEM when a line outgrew memory or the limit, EIO when
  // the file was shortened while it was read), 0 if none.
  int readError() const { return readError_; }
  // True when reading stopped at a line longer than maxLineBytes().
  bool lineTooLong() const { return lineTooLong_; }
  std::size_t maxLineBytes() const { return maxLineBytes_; }
  // Number of lines handed out so far.
  std::uint64_t linesHandedOut() const { return linesHandedOut_; }
  // Offset, from the source's start, just past the last run handed out.
  std::uint64_t position() const { return readOffset_ - (end_ - begin_); }
  // How many bytes the source held when reading began, 0 when it does not tell.
  std::uint64_t sizeAtStart() const { return sizeAtStart_; }
  const ByteSource& source() const { return *source_; }

 private:
  void placeHeld();
  bool resizeBuffer(std::size_t bytes);
  void compact();
  bool reserveBlock();
  bool fail(int errnum);
  bool handOut(std::size_t stop, std::string_view& lineRun);
  bool keepOnlyWhatIsInTheFile();

  std::unique_ptr<ByteSource> source_;
  std::size_t blockSize_;
  std::size_t maxLineBytes_;
  RunBuffer buffer_;
  std::size_t begin_ = 0;   // start of the bytes not yet handed out
  std::size_t end_ = 0;     // end of the bytes read
  bool pendingLf_ = false;  // the last run ended in a CR at the end of the bytes read
  bool sized_ = false;      // the source's size tells how far it reaches
  std::uint64_t sizeAtStart_ = 0;
  std::uint64_t readOffset_ = 0;   // source offset just past the bytes read
  std::uint64_t largestSize_ = 0;  // the largest size the file was seen to have
  bool shortened_ = false;         // the bytes held end where the file now ends
  std::uint64_t linesHandedOut_ = 0;
  bool atEnd_ = false;
  bool lineTooLong_ = false;
  int readError_ = 0;
};

}  // namespace sorvelin
