#pragma once

#include <string>

namespace sorvelin {

// Text of the About message: the credit line, a pointer to readme.txt and the home page,
// each line break the pair LF CR, no line break at the end.
std::string aboutText();

}  // namespace sorvelin
