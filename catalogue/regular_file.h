#pragma once

#include <sys/stat.h>

#include <string>

#include "unique_fd.h"

namespace sorvelin {

// Whether openRegularFile() goes through a symbolic link that stands under the name itself.
enum class LastLink { kFollow, kRefuse };

// Opens the existing regular file `name` for `accessMode` (O_RDONLY or O_WRONLY) and fills `st`
// from the open file. Waits, as an ordinary open does, while another program's lease on it is
// being broken, but never for a FIFO's other end or a device: those fail at once. Returns an
// invalid descriptor and sets `errnum` when it cannot be opened, EISDIR for a directory, EINVAL
// for anything else that is not a regular file, ELOOP for a link under kRefuse.
UniqueFd openRegularFile(const std::string& name, int accessMode, struct stat& st, int& errnum,
                         LastLink lastLink = LastLink::kFollow);

}  // namespace sorvelin
