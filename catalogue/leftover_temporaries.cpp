#include "leftover_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "own_file.h"
#include "temporary_name.h"
#include "unique_fd.h"
#include "write_all.h"

namespace sorvelin {
namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A temporary is always a regular file with one name. It is left alone when it is not the
// user's own (isOwnFile): that user's own conversions remove theirs, and a file another user
// named so is theirs.
bool mayBeLeftover(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1 && isOwnFile(st);
}

bool tryLock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

void removeIfLeftover(int directory, const char* entry) {
  struct stat seen;
  if (::fstatat(directory, entry, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !mayBeLeftover(seen)) return;
  // Not following a link, and not waiting for a FIFO's writer, should the name have been given
  // to one since.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  UniqueFd fd(retryInterrupted([&] { return ::openat(directory, entry, O_RDONLY | kFlags); }));
  // A lock needs an open file, whichever way it may be opened.
  if (!fd && errno == EACCES)
    fd.reset(retryInterrupted([&] { return ::openat(directory, entry, O_WRONLY | kFlags); }));
  struct stat opened;
  if (!fd || ::fstat(fd.get(), &opened) != 0 || !sameFile(opened, seen) || !tryLock(fd.get()))
    return;
  // Locked, the file is no process's temporary: its writer locks it before anyone else can
  // (lockNewTemporary), and gives it up once this lock was first. It is removed only while the
  // name still is that file.
  struct stat now;
  if (::fstatat(directory, entry, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, opened) &&
      mayBeLeftover(now))
    ::unlinkat(directory, entry, 0);
}

}  // namespace

void lockTemporary(int fd) { (void)::flock(fd, LOCK_EX | LOCK_NB); }

int lockNewTemporary(int fd) {
  if (!tryLock(fd)) return errno == EWOULDBLOCK ? EEXIST : 0;
  // A sweep that locked the file first has removed it by the time the lock is this one's.
  struct stat st;
  return ::fstat(fd, &st) == 0 && st.st_nlink == 0 ? EEXIST : 0;
}

void removeLeftoverTemporaries(const std::string& directory, std::string_view name) {
  DIR* const listing = ::opendir(directory.c_str());
  if (!listing) return;
  const int fd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (isTemporaryNameOf(entry->d_name, name)) removeIfLeftover(fd, entry->d_name);
  }
  ::closedir(listing);
}

}  // namespace sorvelin
