#include "ext4_image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "capabilities.h"
#include "unique_fd.h"
#include "write_all.h"

namespace sorvelin::testing {
namespace {

// From the kernel's ext4 header, which is not among the installed ones.
constexpr unsigned long kExt4IocShutdown = _IOR('X', 125, std::uint32_t);
constexpr std::uint32_t kExt4GoingFlagsNoLogFlush = 0x2;

std::string errorText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Binds a free loop device to `image`, to be let go of once nothing holds it any more, and sets
// `device` to its name. Returns a descriptor of the device, which holds it until the file
// system does, or an invalid one with `error` set.
UniqueFd attachLoopDevice(const std::string& image, std::string& device, std::string& error) {
  const UniqueFd control(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
  const UniqueFd backing(::open(image.c_str(), O_RDWR | O_CLOEXEC));
  if (!control || !backing) {
    error = errorText("open /dev/loop-control or the image");
    return UniqueFd();
  }
  // Another test may take the same free device between the two calls: then try the next one.
  for (int tries = 0; tries < 20; ++tries) {
    const int number = ::ioctl(control.get(), LOOP_CTL_GET_FREE);
    if (number < 0) break;
    device = "/dev/loop" + std::to_string(number);
    UniqueFd loop(::open(device.c_str(), O_RDWR | O_CLOEXEC));
    if (!loop) break;
    loop_config config{};
    config.fd = static_cast<std::uint32_t>(backing.get());
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (::ioctl(loop.get(), LOOP_CONFIGURE, &config) == 0) return loop;
    if (errno != EBUSY) break;
  }
  error = errorText("binding a loop device");
  return UniqueFd();
}

}  // namespace

Ext4Image::Ext4Image(const std::string& mountPoint, std::uint64_t bytes, std::string options)
    : options_(std::move(options)) {
  if (::geteuid() != 0) {
    unavailable_ = "only root may mount a file system image";
    return;
  }
  if (!hasEffectiveCapability(CAP_SYS_ADMIN)) {
    unavailable_ = "mounting a file system image needs CAP_SYS_ADMIN, which this process lacks";
    return;
  }
  if (::access("/dev/loop-control", F_OK) != 0) {
    unavailable_ = "this machine has no loop devices (/dev/loop-control)";
    return;
  }
  const std::string here = std::filesystem::current_path().string();
  image_ = here + "/" + mountPoint + ".img";
  mountPoint_ = here + "/" + mountPoint;
  make(bytes);
}

void Ext4Image::make(std::uint64_t bytes) {
  ASSERT_EQ(::mkdir(mountPoint_.c_str(), 0755), 0) << errorText("mkdir");
  const UniqueFd image(::open(image_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  ASSERT_TRUE(image && ::ftruncate(image.get(), static_cast<off_t>(bytes)) == 0)
      << errorText("making the image file");
  // mkfs.ext4 lives in /usr/sbin, which a user's PATH may lack.
  const std::string command =
      "PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.ext4 -q -F '" + image_ + "' </dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << "mkfs.ext4 (e2fsprogs) failed: " << command;
  mount();
}

Ext4Image::~Ext4Image() {
  if (mounted_) unmount();
}

void Ext4Image::mount() {
  std::string device;
  std::string error;
  const UniqueFd loop = attachLoopDevice(image_, device, error);
  ASSERT_TRUE(loop) << error;
  // The loop device stays bound while the file system holds it; once unmounted it goes.
  ASSERT_EQ(::mount(device.c_str(), mountPoint_.c_str(), "ext4", 0, options_.c_str()), 0)
      << errorText("mount") << " (" << device << " on " << mountPoint_ << ")";
  mounted_ = true;
}

void Ext4Image::unmount() {
  // A test that failed while a file there was open still has its file system let go of.
  if (::umount2(mountPoint_.c_str(), 0) != 0 && errno == EBUSY)
    ::umount2(mountPoint_.c_str(), MNT_DETACH);
  mounted_ = false;
}

void Ext4Image::crash() {
  const UniqueFd root(::open(mountPoint_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::uint32_t flags = kExt4GoingFlagsNoLogFlush;
  ASSERT_TRUE(root && ::ioctl(root.get(), kExt4IocShutdown, &flags) == 0)
      << errorText("EXT4_IOC_SHUTDOWN");
}

void Ext4Image::remount() {
  unmount();
  mount();
}

void fillFileSystem(const std::string& name) {
  const UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd) << std::strerror(errno);
  for (const std::size_t block : {std::size_t(64 * 1024), std::size_t(512)}) {
    const std::string bytes(block, 'x');
    int result = 0;
    while ((result = writeAll(fd.get(), bytes)) == 0) {
    }
    ASSERT_EQ(result, ENOSPC);
  }
  ASSERT_EQ(::fsync(fd.get()), 0);
}

}  // namespace sorvelin::testing
