#include "test_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "folder_of.h"
#include "scratch_dir.h"

namespace sorvelin::testing {
namespace {

namespace fs = std::filesystem;

struct DesktopFolder {
  const char* variable;
  const char* name;
};
constexpr DesktopFolder kDesktopFolders[] = {
    {"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"},    {"XDG_DATA_HOME", "data"},
    {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "runtime"},
};

std::string failure(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// The folder of this process, open to every user (0755) so that a copy of a program in it can
// be started by another user, and each user's folders below it are that user's own (0700).
class ProcessFolder {
 public:
  ProcessFolder() : owner_(::getpid()) {
    std::error_code ignored;
    std::string pattern =
        (fs::temp_directory_path(ignored) / "sorvelin-test-process-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      error_ = failure("cannot create a temporary directory from", pattern);
      return;
    }
    path_ = pattern;
    if (::chmod(path_.c_str(), 0755) != 0) error_ = failure("cannot open to every user", path_);
  }
  ProcessFolder(const ProcessFolder&) = delete;
  ProcessFolder& operator=(const ProcessFolder&) = delete;
  // A forked child that ends through exit() leaves the folder to the process that made it.
  ~ProcessFolder() {
    if (!path_.empty() && ::getpid() == owner_) removeTree(path_);
  }

  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  pid_t owner_;
  std::string path_;
  std::string error_;
};

ProcessFolder& processFolder() {
  static ProcessFolder folder;
  return folder;
}

DesktopFolders makeDesktopFolders(uid_t uid, gid_t gid) {
  DesktopFolders made;
  const ProcessFolder& process = processFolder();
  if (!process.error().empty()) {
    made.error = process.error();
    return made;
  }
  // One per call, so that each child given another user starts from no settings.
  std::string home = process.path() + "/user-" + std::to_string(uid) + "-XXXXXX";
  if (!::mkdtemp(home.data())) {
    made.error = failure("cannot create a temporary directory from", home);
    return made;
  }
  // A user's folders are that user's alone (0700), as the desktop's runtime folder must be.
  const bool otherUser = uid != ::geteuid() || gid != ::getegid();
  if (otherUser && ::chown(home.c_str(), uid, gid) != 0) {
    made.error = failure("cannot give to uid " + std::to_string(uid), home);
    return made;
  }
  for (const DesktopFolder& folder : kDesktopFolders) {
    const std::string path = home + "/" + folder.name;
    if (::mkdir(path.c_str(), 0700) != 0 || (otherUser && ::chown(path.c_str(), uid, gid) != 0)) {
      made.error = failure("cannot create for uid " + std::to_string(uid), path);
      return made;
    }
    made.environment.push_back(std::string(folder.variable) + "=" + path);
  }
  made.configHome = home + "/config";
  return made;
}

std::optional<DesktopFolders>& currentFolders() {
  static std::optional<DesktopFolders> folders;
  return folders;
}

}  // namespace

const DesktopFolders& desktopFolders() {
  std::optional<DesktopFolders>& folders = currentFolders();
  if (!folders) folders = makeDesktopFolders(::geteuid(), ::getegid());
  return *folders;
}

std::string useDesktopFolders() {
  const DesktopFolders& folders = desktopFolders();
  if (!folders.error.empty()) return folders.error;
  for (const std::string& entry : folders.environment) {
    const std::size_t equals = entry.find('=');
    if (::setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1) != 0)
      return failure("cannot set", entry);
  }
  return {};
}

std::string useDesktopFoldersOf(uid_t uid, gid_t gid) {
  currentFolders() = makeDesktopFolders(uid, gid);
  return useDesktopFolders();
}

ProgramCopy copyForEveryUser(const std::string& path) {
  ProgramCopy copy;
  const ProcessFolder& process = processFolder();
  if (!process.error().empty()) {
    copy.error = process.error();
    return copy;
  }
  const std::string folder = process.path() + "/bin";
  // Made whatever the umask, which may keep others out.
  if ((::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) ||
      ::chmod(folder.c_str(), 0755) != 0) {
    copy.error = failure("cannot create", folder);
    return copy;
  }
  copy.path = folder + "/" + std::string(sorvelin::baseNameOf(path));
  std::error_code copyFailure;
  fs::copy_file(path, copy.path, fs::copy_options::overwrite_existing, copyFailure);
  if (copyFailure) {
    copy.error = "cannot copy " + path + " to " + copy.path + ": " + copyFailure.message();
  } else if (::chmod(copy.path.c_str(), 0755) != 0) {
    copy.error = failure("cannot make runnable by every user", copy.path);
  }
  return copy;
}

}  // namespace sorvelin::testing
