#include "fat_working_dir.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scratch_dir.h"

namespace sorvelin::testing {
namespace {

// Runs `command` through the shell, its output appended to `log`; true when it succeeded.
bool runCommand(const std::string& command, const std::string& log) {
  // mkfs.vfat lives in /usr/sbin, which an ordinary user's PATH may lack.
  const std::string line =
      "(PATH=\"$PATH:/usr/sbin:/sbin\"; " + command + ") >>'" + log + "' 2>&1 </dev/null";
  return std::system(line.c_str()) == 0;
}

}  // namespace

FatWorkingDir::FatWorkingDir(const std::string& options) {
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) {
    error_ = "getcwd: " + std::string(std::strerror(errno));
    return;
  }
  outside_ = cwd;
  log_ = outside_ + "/fat.log";
  if (!runCommand("command -v mkfs.vfat && command -v fusefat && command -v fusermount",
                  "/dev/null")) {
    error_ = "needs mkfs.vfat (dosfstools), fusefat and fusermount (fuse)";
    return;
  }
  if (!runCommand("mkfs.vfat -C fat.img 65536", log_) || ::mkdir("fat", 0755) != 0) {
    fail("cannot make a FAT image");
    return;
  }
  // One request at a time (-s): FUSE hides a file removed while open until its release, and
  // then that release is answered before any later request sees the directory.
  mounted_ = runCommand(
      "fusefat -s -o rw+" + (options.empty() ? "" : "," + options) + " fat.img fat", log_);
  struct stat inside;
  struct stat here;
  if (!mounted_ || ::stat("fat", &inside) != 0 || ::stat(".", &here) != 0 ||
      inside.st_dev == here.st_dev) {
    fail("cannot mount a FAT image through FUSE here (needs /dev/fuse and the right to use it)");
    return;
  }
  if (::chdir("fat") != 0) fail("cannot enter the FAT file system");
}

void FatWorkingDir::fail(const std::string& what) {
  error_ = what + "; " + readFileBytes(log_).value_or("");
}

FatWorkingDir::~FatWorkingDir() {
  if (!outside_.empty() && ::chdir(outside_.c_str()) != 0) std::perror("chdir");
  if (mounted_) runCommand("fusermount -u -z fat", log_);
}

std::string openFuseToEveryUser() {
  constexpr char kDevice[] = "/dev/fuse";
  struct stat device;
  if (::stat(kDevice, &device) != 0 || !S_ISCHR(device.st_mode))
    return "mounting through FUSE needs /dev/fuse and the right to use it: this machine has none";
  constexpr mode_t kEveryone = S_IROTH | S_IWOTH;
  if ((device.st_mode & kEveryone) == kEveryone) return "";
  if (::geteuid() != 0)
    return "mounting through FUSE needs /dev/fuse and the right to use it: here it is open to "
           "root alone";
  const auto failed = [](const std::string& what) {
    return "opening /dev/fuse to every user in a mount namespace of this process's own needs "
           "CAP_SYS_ADMIN, and failed here (" +
           what + ": " + std::strerror(errno) + ")";
  };
  if (::unshare(CLONE_NEWNS) != 0) return failed("unshare");
  // What is mounted here from now on stays here: private from / where it is a mount point,
  // else from /dev (in a chroot whose / is none).
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 &&
      ::mount(nullptr, "/dev", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return failed("private mounts");
  // A node of the same device, open to everyone, on a file system that allows devices, put
  // over /dev/fuse; the folder it was made in goes at once.
  char folder[] = "/tmp/fuse-device-XXXXXX";
  if (!::mkdtemp(folder)) return failed("mkdtemp");
  const std::string node = std::string(folder) + "/fuse";
  std::string error;
  if (::mount("none", folder, "tmpfs", 0, "mode=0755") != 0) {
    error = failed("tmpfs");
  } else {
    if (::mknod(node.c_str(), S_IFCHR | 0600, device.st_rdev) != 0)
      error = failed("mknod");
    else if (::chmod(node.c_str(), 0666) != 0)
      error = failed("chmod");
    else if (::mount(node.c_str(), kDevice, nullptr, MS_BIND, nullptr) != 0)
      error = failed("bind");
    (void)::umount2(folder, MNT_DETACH);
  }
  (void)::rmdir(folder);
  return error;
}

}  // namespace sorvelin::testing
