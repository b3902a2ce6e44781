#pragma once

#include <string_view>

namespace sorvelin {

// Writes all of `bytes` to `fd`, going on after short writes and interrupted calls. Returns 0,
// or the errno of the write that failed (some bytes may have been written before it).
int writeAll(int fd, std::string_view bytes);

}  // namespace sorvelin
