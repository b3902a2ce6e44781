#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvelin {

// Where the window program (named `name`) may be, in the order to try: beside `ownFile`, the
// absolute path of the command line's own file (empty where it cannot be known, as without
// /proc); then `installedFromOwn`, the installed place relative to the folder of `ownFile`
// ("../libexec/..."), so that a moved installation still finds its own; last `installed`, the
// absolute path the build installs it at. Only absolute paths: a place that would be taken
// against the current folder is left out, so that a folder's owner never chooses the program
// that runs.
std::vector<std::string> windowProgramPlaces(std::string_view ownFile, std::string_view name,
                                             std::string_view installedFromOwn,
                                             std::string_view installed);

// The program's own file as /proc/self/exe names it, or empty when that cannot be read or names
// no absolute path.
std::string ownProgramFile();

}  // namespace sorvelin
