/*
 * Joins candidate paths as plain text, without asking the file system whether they exist, and
 * reads the running process's own path from its link in /proc.
 */
#include "window_program.h"

#include <limits.h>
#include <unistd.h>

namespace sorvelin {

std::vector<std::string> windowProgramPlaces(std::string_view ownFile, std::string_view name,
                                             std::string_view installedFromOwn,
                                             std::string_view installed) {
  std::vector<std::string> places;
  const std::size_t slash = ownFile.rfind('/');
  if (ownFile.starts_with('/') && slash != std::string_view::npos) {
    // The slash is kept, so names append directly: "/usr/bin/x" gives "/usr/bin/" and "/x" gives
    // "/".
    const std::string folder(ownFile.substr(0, slash + 1));
    places.push_back(folder + std::string(name));
    if (!installedFromOwn.empty() && !installedFromOwn.starts_with('/'))
      places.push_back(folder + std::string(installedFromOwn));
  }
  if (installed.starts_with('/')) places.emplace_back(installed);
  return places;
}

std::string ownProgramFile() {
  char path[PATH_MAX];
  // readlink() writes no terminating NUL, so the string below is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0 || path[0] != '/') return {};
  return std::string(path, std::size_t(length));
}

}  // namespace sorvelin
