#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string_view>

namespace sorvelin {

// Which files are the running user's own, for what the program removes of its own making.
//
// A file is the user's own when its file system says that this user owns it. A file system
// that keeps no owners says so too where the kernel mounts it (FAT, exFAT or NTFS mounted with
// uid=), but a FUSE driver of one may report every file as root's: so a file is also the user's
// own when it lies on a FUSE file system that this user mounted (user_id= of its super options in
// /proc/self/mountinfo) for this user alone (without allow_other). The kernel lets no process of
// another user into such a mount, so whatever it holds was put there through this user's own
// mount. A FUSE mount open to other users, or mounted by or for another user, is no user's own
// by that rule; and where /proc cannot be read, the file system's owner alone decides.

// Whether the file that `st` describes (from stat) is the running user's own.
bool isOwnFile(const struct stat& st);

// Whether, by `mountinfo` (the text of /proc/self/mountinfo), the file system of `device` is a
// FUSE mount of `user` that no other user's process can reach.
bool isPrivateFuseMountOf(std::string_view mountinfo, dev_t device, uid_t user);

}  // namespace sorvelin
