#pragma once

#include <string>
#include <string_view>

namespace sorvelin {

// The temporary files of an import file are named after it in a form of their own
// (temporary_name.h: ".import_cdcat.txt.sorvelin-Xa3k9Q"), and each is held by an exclusive lock
// (flock) on its open file while it is written. One that no process holds was left by a process
// ended without warning (SIGKILL, a crash of the machine).

// Locks the temporary open on `fd`, a file without a name yet, for as long as the file stays
// open. Where the file system has no locks, the file is left unlocked, and no sweep can lock
// it either.
void lockTemporary(int fd);

// Locks the temporary just made under its name on `fd`, as lockTemporary() does. Returns 0, or
// EEXIST when a sweep of another process took the file in the moment before it was locked:
// then the file is gone or going, and the caller makes another.
int lockNewTemporary(int fd);

// Removes from `directory` the temporaries of import file `name` (its name in `directory`) that
// no process holds: regular files of the running user's own (own_file.h) with a single link,
// each opened without following a link and removed only once this process holds its lock. No
// other name is touched, not even the import file's name with a dot and six letters or
// digits ("import_cdcat.txt.Xa3k9Q"), which a user's backup may have. Never fails: what cannot be
// removed stays.
void removeLeftoverTemporaries(const std::string& directory, std::string_view name);

}  // namespace sorvelin
