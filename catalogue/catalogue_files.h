#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sorvelin {

// Gives the sort key of a catalogue file name: names are listed in the byte order of their keys.
using CatalogueNameKey = std::function<std::string(const std::string& name)>;

// The name with ASCII letters folded to lower case: an order without regard to case that
// needs no locale.
std::string asciiFoldedKey(const std::string& name);

// Bare names of the catalogue files in `directory`: regular files (symbolic links to them
// included) whose names end in ".sorv" in any letter case and do not begin with a dot.
// Sorted by `key`; names with equal keys by their bytes. An unreadable directory gives an
// empty list.
std::vector<std::string> listCatalogueFiles(const char* directory, const CatalogueNameKey& key);

}  // namespace sorvelin
