#pragma once

#include <string>

namespace sorvelin {

// The folder part of the path of a file: "." for a bare name, "/" for a file in the root.
std::string folderOf(const std::string& path);

}  // namespace sorvelin
