#include "import_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>

#include "leftover_temporaries.h"
#include "regular_file.h"
#include "write_all.h"

namespace sorvelin {
namespace {

bool gUnnamedFilesAllowed = true;

// The directory that holds `name`, where an unnamed file for it is made.
std::string directoryOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// Six letters or digits, as mkstemp chooses them.
std::string randomSuffix() {
  static constexpr char kCharacters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != sizeof bytes) {
    // Without random bytes the tries still differ, by time, process and count.
    static std::uint64_t count = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mixed =
        (static_cast<std::uint64_t>(now.tv_nsec) ^ (++count << 32)) * 0x9E3779B97F4A7C15u ^
        static_cast<std::uint64_t>(::getpid());
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(mixed);
      mixed >>= 8;
    }
  }
  std::string suffix;
  for (const unsigned char byte : bytes) suffix += kCharacters[byte % (sizeof kCharacters - 1)];
  return suffix;
}

// Gives a file a name beside `name` that no other file has, through `make`, which returns 0 or
// the errno of the try (EEXIST when the name is taken), and sets `made` to it. Returns 0 or the
// errno that ended the tries.
int makeUnderTemporaryName(const std::string& name,
                           const std::function<int(const std::string& candidate)>& make,
                           std::string& made) {
  constexpr int kTries = 100;
  for (int i = 0; i < kTries; ++i) {
    std::string candidate = name + "." + randomSuffix();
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

// Gives the new file `fd` the owner, group and mode of the file it replaces, as an editor keeps
// them, as far as it can. Returns 0 or the errno of a failure that is not cannotSet().
int takeOver(int fd, const struct stat& earlier) {
  int result = ::fchown(fd, earlier.st_uid, earlier.st_gid) == 0 ? 0 : errno;
  // Not root: the group alone may still be given, where the user belongs to it.
  if (result == EPERM)
    result = ::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) == 0 ? 0 : errno;
  if (result != 0 && !cannotSet(result)) return result;
  // After the owner, since a change of owner clears the set-user-ID and set-group-ID bits.
  result = ::fchmod(fd, earlier.st_mode & 07777) == 0 ? 0 : errno;
  return cannotSet(result) ? 0 : result;
}

}  // namespace

void ImportFile::setUnnamedFilesAllowed(bool allowed) { gUnnamedFilesAllowed = allowed; }

ImportFile::~ImportFile() { discard(); }

void ImportFile::discard() {
  fd_.reset();  // an unnamed file goes with its descriptor
  if (!tempName_.empty()) ::unlink(tempName_.c_str());
  tempName_.clear();
  removal_.clear();
}

bool ImportFile::create(std::string_view name, int& errnum) {
  name_ = name;
  removeLeftoverTemporaries(directoryOf(name_), name_.substr(name_.rfind('/') + 1));
  struct stat earlier {};
  bool replacing = false;
  {
    // Opening an earlier file for writing refuses one that may not be replaced (renaming over
    // it would bypass its protection), and has another program's lease on it broken.
    int openError = 0;
    replacing = bool(openRegularFile(name_, O_WRONLY, earlier, openError));
    if (!replacing && openError != ENOENT) {
      errnum = openError;
      return false;
    }
  }
  // No more open to others than the earlier file until it has that file's mode; a first file
  // gets what new files get, 0666 less the umask or a directory's default ACL.
  const mode_t mode = replacing ? earlier.st_mode & 0777 : 0666;
  int result = gUnnamedFilesAllowed ? openUnnamed(mode) : EOPNOTSUPP;
  // EISDIR and EINVAL come from kernels and file systems without unnamed files.
  if (result == EOPNOTSUPP || result == EISDIR || result == EINVAL) result = openNamed(mode);
  if (result == 0 && replacing) result = takeOver(fd_.get(), earlier);
  if (result != 0) {
    errnum = result;
    discard();
    return false;
  }
  pending_.reserve(2 * kFlushSize);
  return true;
}

int ImportFile::openUnnamed(mode_t mode) {
  fd_.reset(::open(directoryOf(name_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  return fd_ ? 0 : errno;
}

int ImportFile::openNamed(mode_t mode) {
  const int result = makeUnderTemporaryName(
      name_,
      [&](const std::string& candidate) {
        fd_.reset(
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
        return fd_ ? lockNewTemporary(fd_.get()) : errno;
      },
      tempName_);
  if (result == 0) removal_.set(tempName_, fd_.get());
  return result;
}

int ImportFile::linkUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
  lockTemporary(fd_.get());  // before the name exists
  const int result = makeUnderTemporaryName(
      name_,
      [&](const std::string& candidate) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
          return 0;
        if (errno != ENOENT) return errno;
        // Without /proc, a process with the right to may link the descriptor itself.
        return ::linkat(fd_.get(), "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
      },
      tempName_);
  if (result == 0) removal_.set(tempName_, fd_.get());
  return result;
}

bool ImportFile::endLine() {
  pending_ += "\r\n";
  if (pending_.size() >= kFlushSize) return writePending();
  return writeError_ == 0;
}

void ImportFile::write(std::string_view bytes) {
  if (writeError_ == 0) writeError_ = writeAll(fd_.get(), bytes);
}

bool ImportFile::writePending() {
  write(pending_);
  pending_.clear();
  return writeError_ == 0;
}

bool ImportFile::commit(int& errnum) {
  int result = writePending() ? 0 : writeError_;
  // An unnamed file is given a temporary name only now, so that the name exists just for the
  // moment until the rename.
  if (result == 0 && tempName_.empty()) result = linkUnnamed();
  if (result == 0) result = fd_.close();
  if (result == 0 && ::rename(tempName_.c_str(), name_.c_str()) != 0) result = errno;
  if (result != 0) {
    errnum = result;
    discard();
    return false;
  }
  tempName_.clear();
  removal_.clear();
  return true;
}

}  // namespace sorvelin
