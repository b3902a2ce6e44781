#pragma once

#include <string>
#include <string_view>

namespace sorvelin {

// The program's name, as it is installed and as it names itself in its messages.
inline constexpr std::string_view kProgramName = "sorvelin-converter";

// "sorvelin-converter: <text>" and a line end: the form of every line the program writes to
// standard error.
std::string diagnosticLine(std::string_view text);
// Writes diagnosticLine(text) to standard error in one write, allocating nothing, so that it
// can report even a failed allocation. A failed write is ignored: there is nowhere to say so.
void printDiagnostic(std::string_view text) noexcept;
// Reports that standard output could not be written, for the errno `errnum`; a reader that
// went away (EPIPE, as after `| head`) knows it already and is not told.
void printOutputError(int errnum);

}  // namespace sorvelin
