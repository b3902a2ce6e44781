#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scratch_dir.h"

namespace sorvelin::testing {

// A scratch working directory for GoogleTest tests: a directory that cannot be made or
// entered fails the test.
class TempWorkingDir {
 public:
  TempWorkingDir();

  const std::string& path() const { return dir_.path(); }

 private:
  ScratchWorkingDir dir_;
};

// Writes `bytes` to `name`, replacing it; fails the test when it cannot.
void writeFile(const std::string& name, std::string_view bytes);
// The whole content of `name`; fails the test when it cannot be read.
std::string readFile(const std::string& name);
bool fileExists(const std::string& name);
// Names in the working directory, sorted, without "." and "..".
std::vector<std::string> directoryEntries();

}  // namespace sorvelin::testing
