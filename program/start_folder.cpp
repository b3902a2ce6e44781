#include "start_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system_error.h"

namespace sorvelin {
namespace {

// The folder part of a file's path: "." for a bare name, "/" for a file in the root.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool enterStartFolder(const std::string& path, std::string& error) {
  struct stat st;
  // A path that cannot be looked up is tried as it is, so that chdir() gives the reason.
  const bool isFile = ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  const std::string folder = isFile ? folderOf(path) : path;
  if (::chdir(folder.c_str()) != 0) {
    const int errnum = errno;
    error = "cannot enter folder \"" + folder + "\": " + systemErrorText(errnum);
    return false;
  }
  return true;
}

}  // namespace sorvelin
