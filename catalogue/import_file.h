#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "import_buffer.h"
#include "process_signals.h"
#include "unique_fd.h"

namespace sorvelin {

// An import file written beside the file of its name: as an unnamed file where the file system
// has them, else under a temporary name that the ending signals remove (process_signals.h). The
// file of that name is replaced only by commit(), once every byte has been written; until then
// an earlier file stays exactly as it was, and an import file that is never committed, or whose
// process is ended, leaves nothing behind.
class ImportFile {
 public:
  static constexpr std::size_t kFlushSize = 256 * 1024;

  // Whether create() may write an unnamed file (the default); tests turn it off to take the
  // path of file systems that have none.
  static void setUnnamedFilesAllowed(bool allowed);

  ImportFile() = default;
  ImportFile(const ImportFile&) = delete;
  ImportFile& operator=(const ImportFile&) = delete;
  // Removes the temporary file unless commit() succeeded.
  ~ImportFile();

  // Starts a new import file `name` (relative names resolve against the working directory).
  // It takes the mode, owner and group of the file it replaces as far as the file system and
  // the process's rights allow, else what the file system gives. Fails, setting `errnum`, when
  // the new file cannot be created or a file of that name exists and cannot be written.
  bool create(std::string_view name, int& errnum);

  // Where the next import line is built; what it holds is written out by endLine() and
  // commit(), long pieces at once.
  ImportBuffer& buffer() { return buffer_; }
  // Ends the line in buffer() with CR LF and writes the buffer out once it is large.
  // Returns false once a write has failed; later calls write nothing.
  bool endLine();

  // Writes what is pending, closes the file and moves it over the file of its name.
  bool commit(int& errnum);

 private:
  // Each returns 0 or an errno.
  int openUnnamed(mode_t mode);
  int openNamed(mode_t mode);
  int linkUnnamed();
  bool writePending();
  void write(std::string_view bytes);
  void discard();

  std::string name_;
  std::string tempName_;  // empty while the file has no name
  RemoveOnSignal removal_;
  UniqueFd fd_;
  std::string pending_;
  ImportBuffer buffer_{pending_, [this](std::string_view bytes) { write(bytes); }};
  int writeError_ = 0;
};

}  // namespace sorvelin
