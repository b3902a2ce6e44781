#pragma once

#include <string>
#include <vector>

namespace sorvelin {

// Bare names of the catalogue files in `directory`: regular files (symbolic links to them
// included) whose names end in ".sorv" in any letter case and do not begin with a dot.
// Sorted by name without regard to case; names that differ only in case by their bytes.
// An unreadable directory gives an empty list.
std::vector<std::string> listCatalogueFiles(const char* directory);

// True when `name` is a catalogue file name by the rules above, its file type aside.
bool isCatalogueFileName(const std::string& name);

}  // namespace sorvelin
