/*
 * Gets errno texts from the standard library's error categories.
 */
#include "system_error.h"

#include <system_error>

namespace sorvelin {

// On POSIX, this category's codes are errno values.
std::string systemErrorText(int errnum) { return std::system_category().message(errnum); }

}  // namespace sorvelin
