/*
 * Both functions cut a path at its last slash, as text only: "a//b" gives "a/" and "b".
 */
#include "folder_of.h"

namespace sorvelin {

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string_view baseNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // The result points into the caller's characters, which must outlive it.
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace sorvelin
