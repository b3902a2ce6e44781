#pragma once

#include <fcntl.h>

#include "import_file.h"
#include "unique_fd.h"

namespace sorvelin::testing {

// Lets ImportFile write unnamed files, or makes it take the path of file systems without them,
// while the object lives.
class UnnamedFiles {
 public:
  explicit UnnamedFiles(bool allowed) { ImportFile::setUnnamedFilesAllowed(allowed); }
  UnnamedFiles(const UnnamedFiles&) = delete;
  UnnamedFiles& operator=(const UnnamedFiles&) = delete;
  ~UnnamedFiles() { ImportFile::setUnnamedFilesAllowed(true); }
};

// Whether files in the working directory can be made without a name (O_TMPFILE).
inline bool unnamedFilesSupported() {
  const UniqueFd fd(::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  return bool(fd);
}

// How a new import file is written, for a trace: `unnamed` or under a temporary name.
inline const char* pathName(bool unnamed) {
  return unnamed ? "an unnamed file" : "a file under a temporary name";
}

}  // namespace sorvelin::testing
