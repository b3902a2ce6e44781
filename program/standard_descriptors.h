#pragma once

#include <string>

namespace sorvelin {

// Gives each of standard input, output and error that is closed a device opened the wrong way
// round (input write-only on /dev/full, output and error read-only on /dev/null), so that no
// file the program opens later takes its number and every use of it fails. Must run before
// anything opens a file. Returns an empty text, or the failure that left one of them closed.
std::string openClosedStandardDescriptors();

}  // namespace sorvelin
