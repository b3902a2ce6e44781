#pragma once

namespace sorvelin {

// The program's exit statuses.
// The operation ended and every catalogue file was read, or nothing was asked of it.
inline constexpr int kExitOk = 0;
// The operation ended, but a catalogue file could not be read (and was reported).
inline constexpr int kExitCatalogueUnread = 1;
// The operation failed or was never started: a bad option, a folder that cannot be entered,
// an import file or standard output that cannot be written. An earlier import file is then
// left as it was.
inline constexpr int kExitFailure = 2;
// The conversion wrote its import file, which took the earlier one's place, but its result
// line could not be written to standard output.
inline constexpr int kExitResultUnwritten = 3;

}  // namespace sorvelin
