#pragma once

#include <fcntl.h>

#include "import_file.h"
#include "unique_fd.h"

namespace sorvelin::testing {

// How a new import file is to be written: unnamed where it can be when `unnamed`, else on the
// path of file systems without unnamed files.
inline TemporaryFile temporaryFile(bool unnamed) {
  return unnamed ? TemporaryFile::kUnnamedWhereItCan : TemporaryFile::kNamed;
}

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
