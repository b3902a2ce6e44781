#pragma once

#include <string>

namespace sorvelin {

// Sort key of a catalogue file name for the window's list: the name decoded from the system's
// code page and case-folded by Unicode's rules, as UTF-16 code units in big-endian byte order,
// so that the keys' byte order is the order of the folded names' code units.
std::string caseFoldedNameKey(const std::string& name);

}  // namespace sorvelin
