#pragma once

#include <string>
#include <vector>

namespace sorvelin {

// Shows `text`, a failure of the program's start, in an error box with OK, and returns once it
// is dismissed. Needs a QApplication.
void showStartFailure(const std::string& text);

// The StartFailureBox of a build with the window (see program.h): the application object on
// Qt's options `qtArguments` for the box, then showStartFailure(). Where Qt cannot start (no
// display to reach), it ends the process with kExitFailure and no word more, as the failure
// has been written already.
void startFailureBox(const std::string& programName, const std::vector<std::string>& qtArguments,
                     const std::string& places, const std::string& text);

}  // namespace sorvelin
