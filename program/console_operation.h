#pragma once

#include <string>

#include "code_page.h"
#include "command_line.h"

namespace sorvelin {

// Runs the conversion or search that `line` asks for (its task kConvert or kSearch)
// over the catalogue files of the working directory, as the window's buttons do, but with no
// window and no display; the search text, given in the terminal's encoding, is sought as
// `page` encodes it; `folder` names the working directory in the messages. A folder that cannot
// be listed fails the task before anything is read or written. Returns the exit status (see
// exit_status.h).
int runConsoleTask(const CommandLine& line, const CodePage& page, const std::string& folder);

}  // namespace sorvelin
