#pragma once

#include <string>

namespace sorvelin {

// The system's text for an errno value, e.g. "No such file or directory".
std::string systemErrorText(int errnum);

}  // namespace sorvelin
