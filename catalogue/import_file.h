#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "buffered_writer.h"
#include "converted_run.h"
#include "process_signals.h"
#include "unique_fd.h"

namespace sorvelin {

// How a new import file is written before it takes its name.
enum class TemporaryFile {
  // Unnamed where the kernel and the file system make such files, else under a temporary name.
  kUnnamedWhereItCan,
  // Under a temporary name, as on a file system without unnamed files.
  kNamed,
};

// An import file written beside the file of its name: as an unnamed file where the file system
// has them, else under a temporary name that the ending signals remove (process_signals.h). The
// file of that name is replaced only by commit(), once every byte has been written and flushed
// to the disk; until then an earlier file stays exactly as it was, and an import file that is
// never committed, or whose process is ended, leaves nothing behind. A link under the name is
// replaced, never followed. Where the folder takes no new file from this user but the earlier
// file may be written, the import file is written to an unnamed file in the temporary folder
// and commit() copies it over the earlier file in place, with the ending signals held
// (EndingSignalsHeld) so that they never leave it half written; an earlier file with other hard
// links is never written in place, as that would change the other names' file too.
class ImportFile {
 public:
  static constexpr std::size_t kFlushSize = 256 * 1024;
  // How much is written before it is sent on to the disk.
  static constexpr std::uint64_t kWriteBackSize = 1024 * 1024;
  // The least a preallocation is extended by, so that many small files do not ask each time.
  static constexpr std::uint64_t kPreallocationStep = 8 * 1024 * 1024;

  // A file that create() writes as `temporary` says.
  explicit ImportFile(TemporaryFile temporary = TemporaryFile::kUnnamedWhereItCan)
      : temporary_(temporary) {}
  ImportFile(const ImportFile&) = delete;
  ImportFile& operator=(const ImportFile&) = delete;
  // Removes the temporary file unless commit() succeeded.
  ~ImportFile();

  // Where the failure that create() or commit() reported lies.
  enum class Failure {
    kImportFile,       // in writing the import file, for the errno given
    kIncomplete,       // in overwriting the earlier file in place, which may now be incomplete
    kTemporaryFolder,  // in writing to temporaryFolder(), for the errno given
    kOtherLinks,       // the earlier file, to be overwritten in place, has other hard links
  };

  // Starts a new import file `name` (relative names resolve against the working directory).
  // It takes the owner, group and access ACL of the regular file it replaces as far as the
  // file system and the process's rights allow, and its permission bits (never set-user-ID,
  // set-group-ID or sticky) less those the umask (creationMask()) takes away; in place of a
  // link, or of no file, it gets what the file system gives a new file. Fails, setting
  // `errnum`, when the new file cannot be created, or a file of that name exists and cannot be
  // written or is a directory, FIFO, device or socket.
  bool create(std::string_view name, int& errnum);

  // Appends the import lines of `run`, and writes out what is held once it is large, long
  // pieces at once. Returns false once a write has failed; later calls write nothing.
  // Each block written beside the name is sent on to the disk at once, so that commit()
  // finds little left to flush.
  bool append(const ConvertedRun& run);

  // Says that about `bytes` more are to be appended, so that the file system may set aside
  // room for them in one piece. Only a hint: where it cannot, or has no room for them, the
  // writes go on without, and tell what fails.
  void expect(std::uint64_t bytes);
  // How far from the file's start room has been set aside.
  std::uint64_t preallocatedTo() const { return preallocatedTo_; }

  // Writes what is pending, flushes the file to the disk and moves it over the file of its
  // name, then flushes the folder; or, in place, copies it over the earlier file, cuts that to
  // its length and flushes it.
  bool commit(int& errnum);
  // Where the last create() or commit() that failed went wrong.
  Failure failure() const { return failure_; }
  // The folder where an import file to be written in place is put together first: $TMPDIR,
  // else /tmp.
  const std::string& temporaryFolder() const { return temporaryFolder_; }

 private:
  // Each returns 0 or an errno.
  int openEarlier(struct stat& earlier);
  // Opens the earlier file `earlier` again for writing in place; `refusal` when another file
  // has taken its name.
  int reopenEarlier(const struct stat& earlier, int refusal);
  bool mayOverwriteInPlace(int errnum) const;
  int openBeside(mode_t mode);
  int openUnnamed(mode_t mode);
  int openNamed(mode_t mode);
  int openAside();
  int openAsideNamed();
  int linkUnnamed();
  int replaceName();
  int overwriteEarlier();
  int copyOverEarlier(off_t size);
  void discard();
  void startWriteBack();
  int giveBackRoomPastEnd();
  // Sets failure() to `failure` and returns `errnum`.
  int fail(Failure failure, int errnum);

  std::string name_;
  std::string tempName_;  // empty while the file has no name
  RemoveOnSignal removal_;
  UniqueFd fd_;
  UniqueFd earlier_;        // held only while the import file is to be written in place
  std::string earlierAcl_;  // the access ACL of the file replaced
  std::string temporaryFolder_;
  Failure failure_ = Failure::kImportFile;
  TemporaryFile temporary_;
  bool preallocating_ = false;        // fallocate may be tried
  std::uint64_t preallocatedTo_ = 0;  // end of the room set aside
  bool roomPastEnd_ = false;          // room may be set aside past the end of the file
  bool writingBack_ = false;          // sync_file_range may be tried
  std::uint64_t writtenBack_ = 0;     // bytes sent on to the disk so far
  BufferedWriter buffer_{-1, kFlushSize};
};

}  // namespace sorvelin
