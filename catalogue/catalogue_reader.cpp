#include "catalogue_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "file_source.h"
#include "folder_of.h"
#include "line_scan_kernels.h"
#include "memory_limits.h"
#include "message_texts.h"
#include "regular_file.h"
#include "write_all.h"

namespace sorvelin {
namespace {

// read() copies a file's cached pages fastest into memory that shares their place in a page.
constexpr std::size_t kPageSize = 4096;

// Where in a block at `base` the byte of file offset `offset` goes to share its place in a page.
std::size_t alignedPlace(const char* base, std::uint64_t offset) {
  return static_cast<std::size_t>((offset - reinterpret_cast<std::uintptr_t>(base)) % kPageSize);
}

// Whether this process may follow a symbolic link owned by `linkOwner` to a file owned by
// `targetOwner`: the user made the link, or the file's owner did, so that nobody leads the
// user's reading to a file of a third.
bool mayFollowLink(uid_t linkOwner, uid_t targetOwner) {
  return linkOwner == ::geteuid() || linkOwner == targetOwner;
}

// What the symbolic link open as `link` (O_PATH) points to; false with `errnum` set when it
// cannot be read.
bool readLinkTarget(int link, std::string& target, int& errnum) {
  std::string bytes(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(link, "", bytes.data(), bytes.size());
    if (n < 0) {
      errnum = errno;
      return false;
    }
    if (std::size_t(n) < bytes.size()) {
      bytes.resize(std::size_t(n));
      target = std::move(bytes);
      return true;
    }
    bytes.resize(2 * bytes.size());
  }
}

}  // namespace

std::size_t machineMaxLineBytes() { return maxLineBytesWithin(processMemoryBounds()); }

CatalogueReader::CatalogueReader(std::unique_ptr<ByteSource> source, std::size_t blockSize,
                                 std::size_t maxLineBytes)
    : source_(std::move(source)),
      blockSize_(std::max<std::size_t>(blockSize, 1)),
      maxLineBytes_(maxLineBytes),
      readOffset_(source_->startOffset()) {
  if (source_->sized() && source_->sizeAtOpen(largestSize_)) {
    sized_ = true;
    sizeAtStart_ = largestSize_;
  }
}

CatalogueReader::CatalogueReader(UniqueFd fd, std::size_t blockSize, std::size_t maxLineBytes)
    : CatalogueReader(std::make_unique<FileSource>(std::move(fd)), blockSize, maxLineBytes) {}

CatalogueReader::~CatalogueReader() = default;

UniqueFd CatalogueReader::open(const std::string& name, int& errnum) {
  struct stat opened;
  return open(name, errnum, opened);
}

UniqueFd CatalogueReader::open(const std::string& name, int& errnum, struct stat& opened) {
  // Most names are plain files: opened with a link refused (ELOOP), which is what is checked
  // below, so that only a link takes the longer way.
  UniqueFd fd = openRegularFile(name, O_RDONLY, opened, errnum, LastLink::kRefuse);
  if (fd || errnum != ELOOP) return fd;
  // The entry itself, a link not followed, so that what is checked below is what is opened.
  const UniqueFd entry(
      retryInterrupted([&] { return ::open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
  struct stat entryStat;
  if (!entry || ::fstat(entry.get(), &entryStat) != 0) {
    errnum = errno;
    return UniqueFd();
  }
  // A link put in the file's place meanwhile is refused (ELOOP), never followed unchecked.
  if (!S_ISLNK(entryStat.st_mode))
    return openRegularFile(name, O_RDONLY, opened, errnum, LastLink::kRefuse);
  // The target of the link looked at, not of one put in its place since; relative to the
  // link's folder.
  std::string target;
  if (!readLinkTarget(entry.get(), target, errnum)) return UniqueFd();
  if (!target.starts_with('/') && name.find('/') != std::string::npos)
    target = folderOf(name) + "/" + target;
  fd = openRegularFile(target, O_RDONLY, opened, errnum);
  // The owner of the file opened, whatever the name leads to by now.
  if (fd && !mayFollowLink(entryStat.st_uid, opened.st_uid)) {
    errnum = kLinkNotFollowed;
    return UniqueFd();
  }
  return fd;
}

void CatalogueReader::placeHeld() {
  if (!buffer_.data()) return;
  const std::size_t held = end_ - begin_;
  const std::size_t to = alignedPlace(buffer_.data(), readOffset_ - held);
  if (to != begin_) std::memmove(buffer_.data() + to, buffer_.data() + begin_, held);
  begin_ = to;
  end_ = to + held;
}

bool CatalogueReader::resizeBuffer(std::size_t bytes) {
  if (!buffer_.resize(bytes)) return false;
  placeHeld();  // the block may have moved to another place in a page
  return true;
}

void CatalogueReader::compact() {
  placeHeld();
  // After a line far longer than a block, give the memory back.
  if (buffer_.capacity() > 4 * blockSize_ && end_ - begin_ <= blockSize_)
    (void)resizeBuffer(2 * blockSize_ + kPageSize);
}

bool CatalogueReader::fail(int errnum) {
  readError_ = errnum;
  atEnd_ = true;
  begin_ = end_;  // a line cut short is not handed out
  return false;
}

bool CatalogueReader::reserveBlock() {
  const std::size_t capacity = buffer_.capacity();
  if (capacity - end_ >= blockSize_) return true;
  // Growth stops at the line limit, so that no more is reserved than a line may take; the
  // page beyond is the room that placing the bytes held in their page may take.
  return resizeBuffer(std::max(std::min(2 * capacity, maxLineBytes_ + blockSize_ + kPageSize),
                               end_ - begin_ + blockSize_ + kPageSize));
}

bool CatalogueReader::keepOnlyWhatIsInTheFile() {
  // A read() that meets a truncation may copy the tail of the page the file is cut in after
  // the kernel has zeroed it. The size is set smaller before that, so the size seen after the
  // read tells which of the bytes read were never in the file.
  std::uint64_t size = 0;
  if (!source_->size(size)) return false;
  largestSize_ = std::max(largestSize_, size);
  if (size >= readOffset_) return true;
  const std::uint64_t heldFrom = readOffset_ - (end_ - begin_);  // file offset of begin_
  end_ = begin_ + static_cast<std::size_t>(size > heldFrom ? size - heldFrom : 0);
  readOffset_ = heldFrom + (end_ - begin_);
  shortened_ = true;
  return true;
}

bool CatalogueReader::handOut(std::size_t stop, std::string_view& lineRun) {
  lineRun = std::string_view(buffer_.data() + begin_, stop - begin_);
  linesHandedOut_ += countLineEnds(lineRun.data(), lineRun.data() + lineRun.size());
  begin_ = stop;
  return true;
}

bool CatalogueReader::nextRun(std::string_view& lineRun) {
  compact();
  while (!atEnd_) {
    // After compact() the bytes held are the start of one line, and every read lands where
    // its file offset is in a page.
    if (shortened_) return fail(EIO);
    if (end_ - begin_ > maxLineBytes_) {
      lineTooLong_ = true;
      return fail(ENOMEM);
    }
    if (!reserveBlock()) return fail(ENOMEM);
    char* const data = buffer_.data();
    const ssize_t n = source_->read(data + end_, blockSize_);
    if (n < 0) return fail(errno);
    if (n == 0) {
      // An end before a size the file was seen to have: it was shortened past what was read.
      if (sized_ && largestSize_ > readOffset_) return fail(EIO);
      atEnd_ = true;
      break;
    }
    const std::size_t freshBegin = end_;
    end_ += static_cast<std::size_t>(n);
    readOffset_ += static_cast<std::uint64_t>(n);
    if (sized_ && !keepOnlyWhatIsInTheFile()) return fail(errno);
    if (end_ <= freshBegin) continue;
    if (pendingLf_) {
      // The run before ended in a CR at the end of a block; an LF here belongs to it. That
      // run was handed out whole, so nothing is held before these bytes.
      pendingLf_ = false;
      if (data[freshBegin] == '\n') ++begin_;
    }
    // Bytes held from before hold no CR, so the last CR can only be among the fresh ones.
    const auto* lastCr =
        static_cast<const char*>(::memrchr(data + freshBegin, '\r', end_ - freshBegin));
    if (!lastCr) continue;
    std::size_t stop = static_cast<std::size_t>(lastCr - data) + 1;
    if (stop < end_) {
      if (data[stop] == '\n') ++stop;
    } else {
      pendingLf_ = true;
    }
    return handOut(stop, lineRun);
  }
  if (begin_ == end_) return false;
  ++linesHandedOut_;  // the file's last line, without a line end
  return handOut(end_, lineRun);
}

bool CatalogueReader::nextRun(std::string_view& lineRun, RunBuffer& held) {
  // Room for the start of the next line is made before anything is read, so that a run read
  // is always handed out. That start lies among the bytes of a single read.
  if (held.capacity() < 2 * blockSize_ + kPageSize) {
    held.reset();  // what it held is not needed: no copy on growing
    if (!held.resize(2 * blockSize_ + kPageSize)) return fail(ENOMEM);
  }
  if (!nextRun(lineRun)) return false;
  const std::size_t rest = end_ - begin_;
  const std::size_t to = alignedPlace(held.data(), readOffset_ - rest);
  std::memcpy(held.data() + to, buffer_.data() + begin_, rest);
  std::swap(held, buffer_);
  begin_ = to;
  end_ = to + rest;
  return true;
}

}  // namespace sorvelin
