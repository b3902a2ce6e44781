#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvelin::testing {

// A new empty directory that is the working directory while the object lives; the previous
// working directory comes back and the directory goes away with it, whatever permissions or
// undecodable names were left in it. Reports no failure itself: see error().
class ScratchWorkingDir {
 public:
  ScratchWorkingDir();
  ScratchWorkingDir(const ScratchWorkingDir&) = delete;
  ScratchWorkingDir& operator=(const ScratchWorkingDir&) = delete;
  ~ScratchWorkingDir();

  const std::string& path() const { return path_; }
  // Empty when the directory was made and entered; otherwise what went wrong.
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::string previous_;
  std::string error_;
};

// Removes the directory `path` with all it holds, whatever permissions or undecodable names
// were left in it; reports nothing.
void removeTree(const std::string& path);

// Writes `bytes` to `name` (bytes of a name relative to the working directory), replacing it.
bool writeFileBytes(const std::string& name, std::string_view bytes);
// The whole content of `name`, or nullopt when it cannot be read.
std::optional<std::string> readFileBytes(const std::string& name);

}  // namespace sorvelin::testing
