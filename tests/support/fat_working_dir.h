#pragma once

#include <string>

namespace sorvelin::testing {

// A FAT file system in an image file made in the working directory, mounted through FUSE on
// its "fat", which is the working directory while the object lives. Where this machine cannot
// mount one, error() says why and the working directory stays as it was. `options` are FUSE
// mount options beyond those it always gives, such as "allow_other".
class FatWorkingDir {
 public:
  explicit FatWorkingDir(const std::string& options = "");
  FatWorkingDir(const FatWorkingDir&) = delete;
  FatWorkingDir& operator=(const FatWorkingDir&) = delete;
  ~FatWorkingDir();

  const std::string& error() const { return error_; }

 private:
  void fail(const std::string& what);

  std::string outside_;
  std::string log_;
  bool mounted_ = false;
  std::string error_;
};

// For a child forked to become an ordinary user: where /dev/fuse is open to root alone and this
// process is root, gives this process a mount namespace of its own in which /dev/fuse is open to
// every user, as most desktops have it (mode 0666), so that an ordinary user may mount a FAT
// image as FatWorkingDir does. Nothing changes outside this process and its children. Empty,
// or why an ordinary user cannot have it here.
std::string openFuseToEveryUser();

}  // namespace sorvelin::testing
