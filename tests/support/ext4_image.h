#pragma once

#include <cstdint>
#include <string>

namespace sorvelin::testing {

// An ext4 file system in an image file of `bytes` made in the working directory, mounted with
// `options` through a loop device on the directory `mountPoint` there while the object lives.
// Needs root with CAP_SYS_ADMIN and loop devices: where one is missing, unavailable() says why.
// Any other failure fails the test. Unmounting lets the loop device go, also when a test fails
// part way.
class Ext4Image {
 public:
  Ext4Image(const std::string& mountPoint, std::uint64_t bytes, std::string options = "");
  Ext4Image(const Ext4Image&) = delete;
  Ext4Image& operator=(const Ext4Image&) = delete;
  ~Ext4Image();

  // Empty when the file system could be made and mounted, else why this machine cannot.
  const std::string& unavailable() const { return unavailable_; }
  bool mounted() const { return mounted_; }
  // Stops the file system at once as a crash would: what is not yet in its journal is lost.
  // Fails the test when it cannot.
  void crash();
  // Unmounts the file system and mounts it again, as after a restart; fails the test when it
  // cannot.
  void remount();

 private:
  void make(std::uint64_t bytes);
  void mount();
  void unmount();

  std::string image_;
  std::string mountPoint_;
  std::string options_;
  bool mounted_ = false;
  std::string unavailable_;
};

// Writes the new file `name` until its file system is full, and flushes it; fails the test
// when the writes end for another reason.
void fillFileSystem(const std::string& name);

}  // namespace sorvelin::testing
