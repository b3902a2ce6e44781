#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvelin::testing {

// A new empty directory that is the working directory for the object's lifetime; on
// destruction the previous working directory is restored and the directory removed.
class TempWorkingDir {
 public:
  TempWorkingDir();
  TempWorkingDir(const TempWorkingDir&) = delete;
  TempWorkingDir& operator=(const TempWorkingDir&) = delete;
  ~TempWorkingDir();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Writes `bytes` to `name`, replacing it.
void writeFile(const std::string& name, std::string_view bytes);
// The whole content of `name`; fails the test when it cannot be read.
std::string readFile(const std::string& name);
bool fileExists(const std::string& name);
// Names in the working directory, sorted, without "." and "..".
std::vector<std::string> directoryEntries();
// True when the process runs as root, which ignores file permissions.
bool runningAsRoot();

}  // namespace sorvelin::testing
