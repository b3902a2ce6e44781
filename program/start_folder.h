#pragma once

#include <string>

namespace sorvelin {

// Makes `path` the working directory, as if the program had been started there; when `path`
// names a file rather than a folder (a catalogue file opened from a file manager), its folder.
// Returns false, with `error` naming the folder and the reason, when that does not exist or
// cannot be entered; the working directory is then unchanged.
bool enterStartFolder(const std::string& path, std::string& error);

// The folder that enterStartFolder() enters for `path`: `path` itself, or the folder of the file
// it names.
std::string startFolderOf(const std::string& path);

}  // namespace sorvelin
