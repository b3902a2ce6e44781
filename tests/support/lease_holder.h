#pragma once

#include <sys/types.h>

#include <string>

namespace sorvelin::testing {

// A forked child that holds a lease of `type` (F_RDLCK or F_WRLCK) on the file `name`, as
// another program would. Once the kernel tells it that a program opens the file, it lets go: at
// once, or with LetGo::kWhenTold only when letGo() is called, the opener waiting meanwhile (at
// most the kernel's lease-break-time, /proc/sys/fs/lease-break-time).
class LeaseHolder {
 public:
  enum class LetGo { kWhenBroken, kWhenTold };

  LeaseHolder(const std::string& name, int type, LetGo when = LetGo::kWhenBroken);
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;
  ~LeaseHolder() { letGo(); }

  // Empty once the lease is held; otherwise why it is not.
  const std::string& error() const { return error_; }
  // Waits until the kernel has told the holder to let go; false when the holder ended first.
  bool waitForBreak();
  // Tells the holder to let go and waits for it to end; true when it ended because the kernel
  // had told it to let go.
  bool letGo();

 private:
  pid_t pid_ = -1;
  int tell_ = -1;    // closed to tell the holder to let go
  int broken_ = -1;  // gets a byte once the kernel has told the holder
  std::string error_;
};

// Why leases cannot be tried in the working directory, or empty when they can.
std::string leasesUnavailable();

}  // namespace sorvelin::testing
