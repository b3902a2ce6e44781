#pragma once

#include <string>
#include <string_view>

namespace sorvelin {

// The folder part of the path of a file: "." for a bare name, "/" for a file in the root.
std::string folderOf(const std::string& path);

// The file's own name in `path`: what follows its last slash, the whole of a bare name, and
// nothing for a path that ends in a slash.
std::string_view baseNameOf(std::string_view path);

}  // namespace sorvelin
