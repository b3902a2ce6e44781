#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string_view>

namespace sorvelin {

// Which files are the running user's own, for what the program removes of its own making.
//
// Off FUSE, a file is the user's own when its file system says that this user owns it; a file
// system that keeps no owners says so too where the kernel mounts it (FAT, exFAT or NTFS mounted
// with uid=). A FUSE driver of one may instead show every file as root's, so on FUSE the mount
// decides first, by its owner (user_id= of its super options in /proc/self/mountinfo):
// - mounted by this user for this user alone (without allow_other), every file there is the
//   user's own: the kernel lets no process of another user into such a mount, so whatever it
//   holds was put there through this user's own mount;
// - mounted by another user who is not root, no file there is the user's own, whatever owner
//   it shows: the mount and all it holds are that user's (root too leaves them alone); so is
//   a mount whose options name no owner;
// - otherwise (mounted by root, as for a desktop's disks, or open to other users) the owner
//   that the file system gives decides, as off FUSE.
// Where /proc cannot be read, the owner that the file system gives decides.

// Whether the file that `st` describes (from stat) is the running user's own.
bool isOwnFile(const struct stat& st);

// Whether the file that `st` describes is the own of `user`, by `mountinfo`, the text of
// /proc/self/mountinfo (empty when it cannot be read).
bool isOwnFileOf(const struct stat& st, uid_t user, std::string_view mountinfo);

}  // namespace sorvelin
