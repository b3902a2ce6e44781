#pragma once

#include "import_file.h"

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

}  // namespace sorvelin::testing
