#pragma once

#include <QApplication>
#include <memory>
#include <string>

namespace sorvelin {

// The application object of the window, made from `argc` and `argv` (the program's name, then
// Qt's own options), which must outlive it. When Qt can open the window on no platform (no
// display to reach, an unknown platform, a plugin missing), writes one line, "cannot open the
// window: `where`: " Qt's reason, with the hint that the command line needs no display, and
// ends the process with kExitFailure, where Qt would abort it. Qt's messages while it starts
// are held back until then, and passed on as usual once it has started.
std::unique_ptr<QApplication> startApplication(int& argc, char** argv, const std::string& where);

}  // namespace sorvelin
