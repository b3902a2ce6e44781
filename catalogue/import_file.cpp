#include "import_file.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "access_acl.h"
#include "creation_mask.h"
#include "folder_of.h"
#include "leftover_temporaries.h"
#include "regular_file.h"
#include "temporary_name.h"
#include "write_all.h"

namespace sorvelin {
namespace {

// The temporary folder, where an import file to be written in place is put together first.
std::string temporaryFolderOfTheUser() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

// Whether `errnum`, from opening an unnamed file, means that the kernel or the file system has
// none. EISDIR and EINVAL come from kernels and file systems without them.
bool lacksUnnamedFiles(int errnum) {
  return errnum == EOPNOTSUPP || errnum == EISDIR || errnum == EINVAL;
}

// Gives a file a name beside `name` that no other file has, through `make`, which returns 0 or
// the errno of the try (EEXIST when the name is taken), and sets `made` to it. Returns 0 or the
// errno that ended the tries.
int makeUnderTemporaryName(const std::string& name,
                           const std::function<int(const std::string& candidate)>& make,
                           std::string& made) {
  constexpr int kTries = 100;
  for (int i = 0; i < kTries; ++i) {
    std::string candidate = temporaryNameOf(name);
    const int result = make(candidate);
    if (result == 0) made = std::move(candidate);
    if (result != EEXIST) return result;
  }
  return EEXIST;
}

// Whether `errnum`, from setting a file's owner or mode, means that this file system or this
// process cannot: then the file keeps what it has. EINVAL: an owner this user namespace cannot
// map.
bool cannotSet(int errnum) {
  return errnum == EPERM || errnum == ENOSYS || errnum == EOPNOTSUPP || errnum == EINVAL;
}

// Gives the new file `fd` the owner, group, access ACL `acl` and mode of the file it replaces,
// as an editor keeps them, as far as it can, but no permission that the umask takes away: in
// a folder others may write, the earlier file may be theirs, made to leak what this user
// converts. Returns 0 or the errno of a failure that is not cannotSet().
int takeOver(int fd, const struct stat& earlier, const std::string& acl) {
  int result = ::fchown(fd, earlier.st_uid, earlier.st_gid) == 0 ? 0 : errno;
  // Not root: the group alone may still be given, where the user belongs to it.
  if (result == EPERM)
    result = ::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) == 0 ? 0 : errno;
  if (result != 0 && !cannotSet(result)) return result;
  // After the owner, since a change of owner clears the set-user-ID and set-group-ID bits. An
  // ACL sets the permission bits with it. A user whom the earlier ACL denied would gain by the
  // bits alone: an ACL that cannot be given fails the file.
  const mode_t mask = creationMask();
  if (!acl.empty()) return setAccessAcl(fd, acl, mask);
  // The entries a folder's default ACL gave the new file, which the earlier one did not have.
  result = setAccessAcl(fd, acl, mask);
  if (result != 0 && !cannotSet(result)) return result;
  // An import file is text: the set-user-ID, set-group-ID and sticky bits are never given to it.
  result = ::fchmod(fd, earlier.st_mode & 0777 & ~mask) == 0 ? 0 : errno;
  return cannotSet(result) ? 0 : result;
}

// Makes the renames in `folder` last through a crash. Returns 0 or an errno. A folder that this
// user may not open for reading cannot be flushed, and some file systems flush no folders
// (EINVAL): neither is a failure, the rename having been done as well as the system allows.
int syncFolder(const std::string& folder) {
  const UniqueFd fd(
      retryInterrupted([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!fd || retryInterrupted([&] { return ::fsync(fd.get()); }) == 0 || errno == EINVAL) return 0;
  return errno;
}

}  // namespace

ImportFile::~ImportFile() { discard(); }

void ImportFile::discard() {
  fd_.reset();  // an unnamed file goes with its descriptor
  earlier_.reset();
  if (!tempName_.empty()) ::unlink(tempName_.c_str());
  tempName_.clear();
  removal_.clear();
}

int ImportFile::fail(Failure failure, int errnum) {
  failure_ = failure;
  return errnum;
}

bool ImportFile::create(std::string_view name, int& errnum) {
  name_ = name;
  removeLeftoverTemporaries(folderOf(name_), baseNameOf(name_));
  failure_ = Failure::kImportFile;
  earlierAcl_.clear();
  struct stat earlier {};
  int result = openEarlier(earlier);
  const bool replacing = result == 0;
  if (result == ENOENT) result = 0;
  // No more open to others than the earlier file less the umask until it has that file's mode;
  // a first file gets what new files get, 0666 less the umask or a directory's default ACL.
  if (result == 0) result = openBeside(replacing ? earlier.st_mode & 0777 & ~creationMask() : 0666);
  if (result == 0) {
    if (replacing) result = takeOver(fd_.get(), earlier, earlierAcl_);
  } else if (replacing && mayOverwriteInPlace(result)) {
    result = reopenEarlier(earlier, result);
    if (result == 0) result = openAside();
  }
  if (result != 0) {
    errnum = result;
    discard();
    return false;
  }
  buffer_.setDescriptor(fd_.get());
  // A file put together aside is copied over the earlier one: it is never flushed itself.
  preallocating_ = writingBack_ = !earlier_;
  preallocatedTo_ = writtenBack_ = 0;
  roomPastEnd_ = false;
  return true;
}

int ImportFile::openEarlier(struct stat& earlier) {
  // The name is looked at, never what a link there points to: a link is replaced as a name,
  // as if nothing stood there, so that nobody can have a file of theirs opened, taken over or
  // written through it.
  if (::lstat(name_.c_str(), &earlier) != 0) return errno;
  if (S_ISDIR(earlier.st_mode)) return EISDIR;
  // So is a FIFO, a device or a socket, which is never opened: opening one could wait for its
  // other end or reach a device.
  if (!S_ISREG(earlier.st_mode)) return ENOENT;
  // Opening the earlier file for writing refuses one that may not be replaced (renaming over
  // it would bypass its protection), and has another program's lease on it broken.
  // Closed again at once, so that a conversion holds no more descriptors than it needs.
  int errnum = 0;
  const UniqueFd file = openRegularFile(name_, O_WRONLY, earlier, errnum, LastLink::kRefuse);
  if (!file) return errnum;
  // Read from the file opened, so that it is the ACL of the file replaced.
  if (const int result = readAccessAcl(file.get(), earlierAcl_); result != 0) return result;
  // The earlier file is on its way out: its cached pages are let go now, so that the new
  // file's writes take memory just given back rather than memory the machine must first find
  // (on a virtual machine several times slower). Only a hint: the file stays as it is.
  (void)::posix_fadvise(file.get(), 0, 0, POSIX_FADV_DONTNEED);
  return 0;
}

int ImportFile::reopenEarlier(const struct stat& earlier, int refusal) {
  struct stat now {};
  int errnum = 0;
  earlier_ = openRegularFile(name_, O_WRONLY, now, errnum, LastLink::kRefuse);
  if (!earlier_) return errnum;
  // Only the file looked at is written in place, not one put under its name since.
  if (now.st_dev != earlier.st_dev || now.st_ino != earlier.st_ino) {
    earlier_.reset();
    return refusal;
  }
  // Written in place, a file with other links would change under each of its names: it may be
  // another user's file linked here (where fs.protected_hardlinks allows), or a copy that
  // shares its data (cp -al). Replaced as a name, such a file keeps its links as they are.
  if (now.st_nlink != 1) {
    earlier_.reset();
    return fail(Failure::kOtherLinks, EMLINK);
  }
  return 0;
}

bool ImportFile::mayOverwriteInPlace(int errnum) const {
  if (errnum == EPERM) return true;
  // A folder of the user's own that refuses new files was made so by the user, who may change
  // it back: that keeps the promise that a failure leaves the earlier file whole.
  struct stat folder {};
  return errnum == EACCES && ::stat(folderOf(name_).c_str(), &folder) == 0 &&
         folder.st_uid != ::geteuid();
}

int ImportFile::openBeside(mode_t mode) {
  const int result =
      temporary_ == TemporaryFile::kUnnamedWhereItCan ? openUnnamed(mode) : EOPNOTSUPP;
  return lacksUnnamedFiles(result) ? openNamed(mode) : result;
}

int ImportFile::openUnnamed(mode_t mode) {
  fd_.reset(retryInterrupted(
      [&] { return ::open(folderOf(name_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); }));
  return fd_ ? 0 : errno;
}

int ImportFile::openNamed(mode_t mode) {
  return makeUnderTemporaryName(
      name_,
      [&](const std::string& candidate) {
        // The file cannot be named for removal before it exists: the ending signals wait from
        // before it is made until it is, so that none leaves it behind.
        const EndingSignalsHeld held;
        fd_.reset(retryInterrupted([&] {
          return ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                        mode);
        }));
        if (!fd_) return errno;
        const int result = lockNewTemporary(fd_.get());
        if (result == 0) removal_.set(candidate, fd_.get());
        return result;
      },
      tempName_);
}

int ImportFile::openAside() {
  temporaryFolder_ = temporaryFolderOfTheUser();
  int result = EOPNOTSUPP;
  if (temporary_ == TemporaryFile::kUnnamedWhereItCan) {
    fd_.reset(retryInterrupted(
        [&] { return ::open(temporaryFolder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); }));
    result = fd_ ? 0 : errno;
  }
  if (lacksUnnamedFiles(result)) result = openAsideNamed();
  return result == 0 ? 0 : fail(Failure::kTemporaryFolder, result);
}

int ImportFile::openAsideNamed() {
  // The name is given up at once: the file is needed only through its descriptor. The ending
  // signals wait while it exists, so that none leaves it behind.
  std::string made;
  return makeUnderTemporaryName(
      temporaryFolder_ + "/" + std::string(baseNameOf(name_)),
      [&](const std::string& candidate) {
        const EndingSignalsHeld held;
        fd_.reset(retryInterrupted([&] {
          return ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        }));
        if (!fd_) return errno;
        ::unlink(candidate.c_str());
        return 0;
      },
      made);
}

int ImportFile::linkUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
  lockTemporary(fd_.get());  // before the name exists
  return makeUnderTemporaryName(
      name_,
      [&](const std::string& candidate) {
        // Named for removal before the link is made, so that a signal in between removes it.
        // The removal takes the name only while it is this file: a file of another that had
        // the name first stays.
        removal_.set(candidate, fd_.get());
        int result = 0;
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) != 0)
          result = errno;
        // Without /proc, a process with the right to may link the descriptor itself.
        if (result == ENOENT)
          result =
              ::linkat(fd_.get(), "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
        if (result != 0) removal_.clear();
        return result;
      },
      tempName_);
}

bool ImportFile::append(const ConvertedRun& run) {
  run.forEachPiece([&](std::string_view piece) {
    buffer_.append(piece);
    return true;
  });
  if (!buffer_.flushWhenFull()) return false;
  startWriteBack();
  return true;
}

void ImportFile::startWriteBack() {
  const std::uint64_t written = buffer_.written();
  if (!writingBack_ || written - writtenBack_ < kWriteBackSize) return;
  // Only a start: the flush before the name is taken waits for it and tells what failed.
  // File systems without it (EINVAL, ENOSYS, ESPIPE) are left to write back as they will.
  if (::sync_file_range(fd_.get(), static_cast<off_t>(writtenBack_),
                        static_cast<off_t>(written - writtenBack_), SYNC_FILE_RANGE_WRITE) != 0)
    writingBack_ = false;
  writtenBack_ = written;
}

void ImportFile::expect(std::uint64_t bytes) {
  if (!preallocating_) return;
  // Room is set aside from the end of what was appended; only what is not set aside yet is
  // asked for, in steps, so that many small files ask for little more than they hold.
  const std::uint64_t appended = buffer_.written() + buffer_.bytes().size();
  if (appended + bytes <= preallocatedTo_) return;
  const std::uint64_t from = std::max(preallocatedTo_, appended);
  const std::uint64_t to = std::max(appended + bytes, preallocatedTo_ + kPreallocationStep);
  // The size stays that of the bytes written; commit() gives back the room not taken. Any
  // failure (EOPNOTSUPP on FAT, ENOSPC for more than the disk has) only ends the hints.
  if (retryInterrupted([&] {
        return ::fallocate(fd_.get(), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                           static_cast<off_t>(to - from));
      }) != 0) {
    preallocating_ = false;
    // A file system without preallocation set nothing aside. ext4 keeps what a preallocation
    // took before it ran out of room, which may be all the disk has: given back at once, not
    // only once the file is done, so that other programs and the writes to come find it.
    // Should that fail, commit() tries again.
    roomPastEnd_ = roomPastEnd_ || (errno != EOPNOTSUPP && errno != ENOSYS);
    if (roomPastEnd_) (void)giveBackRoomPastEnd();
    return;
  }
  roomPastEnd_ = true;
  preallocatedTo_ = to;
}

int ImportFile::giveBackRoomPastEnd() {
  // Called only while no write is under way, so that the size is that of the bytes written.
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return errno;
  // Cutting the file at its own length frees the room set aside past its end on ext4 and tmpfs
  // (a hole punched there frees nothing on ext4).
  if (retryInterrupted([&] { return ::ftruncate(fd_.get(), st.st_size); }) != 0) return errno;
  roomPastEnd_ = false;
  preallocatedTo_ = 0;
  return 0;
}

bool ImportFile::commit(int& errnum) {
  failure_ = Failure::kImportFile;
  int result = buffer_.flush();
  // Put together aside, the file is in the temporary folder until it is copied.
  if (result != 0 && earlier_) result = fail(Failure::kTemporaryFolder, result);
  if (result == 0 && roomPastEnd_) result = giveBackRoomPastEnd();
  if (result == 0) result = earlier_ ? overwriteEarlier() : replaceName();
  if (result != 0) {
    errnum = result;
    discard();
    return false;
  }
  return true;
}

int ImportFile::replaceName() {
  // The data reaches the disk before the name does, so that a crash soon after leaves the new
  // file whole under the name, or the earlier one, never an empty file in place of both.
  // fdatasync would leave the new file's size unwritten.
  if (retryInterrupted([&] { return ::fsync(fd_.get()); }) != 0) return errno;
  // An unnamed file is given a temporary name only now, so that the name exists just for the
  // moment until the rename.
  if (tempName_.empty()) {
    if (const int result = linkUnnamed(); result != 0) return result;
  }
  if (::rename(tempName_.c_str(), name_.c_str()) != 0) return errno;
  tempName_.clear();
  removal_.clear();
  // Closed only after the rename, so that the file is held open until it has its name. Its
  // writes were flushed above: the close has nothing left to report about them.
  fd_.reset();
  return syncFolder(folderOf(name_));
}

int ImportFile::overwriteEarlier() {
  struct stat aside {};
  if (::fstat(fd_.get(), &aside) != 0) return fail(Failure::kTemporaryFolder, errno);
  struct stat earlier {};
  if (::fstat(earlier_.get(), &earlier) != 0) return errno;
  // A link made to it since create() looked.
  if (earlier.st_nlink != 1) return fail(Failure::kOtherLinks, EMLINK);
  {
    // From the first byte until the last, the earlier file is neither the old one nor the new
    // one: a signal that ends the process meanwhile waits for the copy to end. It is short next
    // to the conversion, which a signal may end at any time.
    const EndingSignalsHeld held;
    if (const int result = copyOverEarlier(aside.st_size); result != 0)
      return fail(Failure::kIncomplete, result);
  }
  earlier_.reset();
  fd_.reset();
  return 0;
}

int ImportFile::copyOverEarlier(off_t size) {
  off_t offset = 0;
  while (offset < size) {
    const ssize_t sent = retryInterrupted([&] {
      return ::sendfile(earlier_.get(), fd_.get(), &offset,
                        static_cast<std::size_t>(size - offset));
    });
    if (sent < 0) return errno;
    if (sent == 0) return EIO;  // the file put aside ended before its size
  }
  if (retryInterrupted([&] { return ::ftruncate(earlier_.get(), size); }) != 0 ||
      retryInterrupted([&] { return ::fsync(earlier_.get()); }) != 0)
    return errno;
  return 0;
}

}  // namespace sorvelin
