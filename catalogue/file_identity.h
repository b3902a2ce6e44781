#pragma once

#include <sys/types.h>

namespace sorvelin {

// Which file a descriptor or a name stands for: its device and inode.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

}  // namespace sorvelin
