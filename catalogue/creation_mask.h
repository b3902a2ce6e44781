#pragma once

#include <sys/types.h>

namespace sorvelin {

// The process's file mode creation mask (umask), read once and kept: no permission it takes
// away is given to a file this program makes. Read from /proc/self/status, which changes
// nothing; without /proc, by setting the mask and back, which is safe only while no other
// thread makes files: the program calls it in main() before any thread starts.
mode_t creationMask();

}  // namespace sorvelin
