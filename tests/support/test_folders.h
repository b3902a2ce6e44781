#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace sorvelin::testing {

// The desktop's per-user folders of a test process (XDG_CONFIG_HOME, XDG_CACHE_HOME,
// XDG_DATA_HOME, XDG_STATE_HOME and XDG_RUNTIME_DIR): fresh ones of the process's own, never
// those of whoever runs the tests.
struct DesktopFolders {
  std::vector<std::string> environment;  // NAME=path, one entry for each
  std::string configHome;                // where the program keeps its settings
  std::string error;                     // empty when they were made; otherwise what went wrong
};

// The current user's desktop folders of this process, made on first use in a folder of the
// process's own under the temporary folder, which goes away with all it holds when the process
// that made it ends.
const DesktopFolders& desktopFolders();

// Points this process's own environment at desktopFolders(), for the code it runs itself and
// the programs it starts. Empty, or what went wrong.
std::string useDesktopFolders();

// For a process that is root and about to become `uid` and `gid`: fresh desktop folders of that
// user's own, which desktopFolders() and the environment give from then on. Empty, or what
// went wrong.
std::string useDesktopFoldersOf(uid_t uid, gid_t gid);

// A copy of a program that every user may start, whatever folder it was built in.
struct ProgramCopy {
  std::string path;   // in a folder of this process's own that every user may enter
  std::string error;  // empty when it was made; otherwise what went wrong
};

// Copies the program at `path` (mode 0755, never a setuid bit); the copy goes away with the
// process's folder.
ProgramCopy copyForEveryUser(const std::string& path);

}  // namespace sorvelin::testing
