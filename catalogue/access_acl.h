#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace sorvelin {

// A file's POSIX access ACL, the entries beyond its permission bits, as the kernel keeps it in
// the attribute "system.posix_acl_access". Copied as that attribute, which needs no library
// and is set in one call.

// Sets `acl` to the access ACL of the file open on `fd`, empty when it has none or its file
// system keeps none. Returns 0 or the errno of a failure to read it.
int readAccessAcl(int fd, std::string& acl);

// Gives the file open on `fd` the access ACL `acl` (from readAccessAcl()) with the permissions
// that `mask`, a umask, takes away taken from its owner, its group class (the mask entry, or
// the owning group without one) and others, so that no entry grants more than it did and the
// file's permission bits are limited as a new file's. An empty `acl` removes any the file has
// (as a folder's default ACL gives), leaving its permission bits to the caller. Returns 0 or
// an errno; without ACLs on the file system an empty `acl` is no failure.
int setAccessAcl(int fd, std::string_view acl, mode_t mask);

}  // namespace sorvelin
