#include "start_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "folder_of.h"
#include "quoted_name.h"
#include "system_error.h"

namespace sorvelin {

std::string startFolderOf(const std::string& path) {
  struct stat st;
  // A path that cannot be looked up is tried as it is, so that chdir() gives the reason.
  const bool isFile = ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  return isFile ? folderOf(path) : path;
}

bool enterStartFolder(const std::string& path, std::string& error) {
  const std::string folder = startFolderOf(path);
  if (::chdir(folder.c_str()) != 0) {
    const int errnum = errno;
    error = "Cannot enter folder " + quotedForTerminal(folder) + ": " + systemErrorText(errnum);
    return false;
  }
  return true;
}

}  // namespace sorvelin
