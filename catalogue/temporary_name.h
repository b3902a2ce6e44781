#pragma once

#include <string>
#include <string_view>

namespace sorvelin {

// The form of an import file's temporary names: the file's name, a dot and six letters or
// digits, chosen at random as mkstemp chooses them.

// A new random temporary name for `name`.
std::string temporaryNameOf(std::string_view name);
// Whether `entry` has the form of a temporary name of `name`.
bool isTemporaryNameOf(std::string_view entry, std::string_view name);

}  // namespace sorvelin
