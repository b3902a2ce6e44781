#pragma once

#include <string>
#include <string_view>

namespace sorvelin {

// The form of an import file's temporary names: hidden, and carrying the program's name, so that
// no name a user keeps has it: a dot, the file's name, ".sorvelin-" and six letters or digits
// chosen at random as mkstemp chooses them, as in ".import_cdcat.txt.sorvelin-Xa3k9Q".

// A new random temporary name for `name`, a file's name or a path: beside it, in its folder.
std::string temporaryNameOf(std::string_view name);
// Whether `entry`, a name in a folder, has the form of a temporary name of `name`, a name in
// that folder.
bool isTemporaryNameOf(std::string_view entry, std::string_view name);

}  // namespace sorvelin
