#pragma once

#include <dirent.h>

#include <functional>
#include <string>
#include <vector>

namespace sorvelin {

// Gives the sort key of a catalogue file name: names are listed in the byte order of their keys.
using CatalogueNameKey = std::function<std::string(const std::string& name)>;

// Reads the next entry of an open folder as readdir() does: null at its end, and null with
// errno set when it cannot be read further.
using ReadFolderEntry = std::function<const dirent*(DIR* folder)>;

// The catalogue files of a folder, or why they could not be listed.
struct CatalogueFolder {
  std::vector<std::string> names;
  // The errno of the folder that could not be opened or read to its end (then `names` is
  // empty), 0 when it was listed.
  int errnum = 0;
};

// Bare names of the catalogue files in `directory`: regular files (symbolic links to them
// included) whose names end in ".sorv" in any letter case and do not begin with a dot.
// Sorted by `key`; names with equal keys by their bytes. The entries are read with
// `readEntry`. A folder that cannot be opened or read to its end gives its errno and no names,
// never a part of the list.
CatalogueFolder listCatalogueFiles(const char* directory, const CatalogueNameKey& key,
                                   const ReadFolderEntry& readEntry = ::readdir);

}  // namespace sorvelin
