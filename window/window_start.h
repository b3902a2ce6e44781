#pragma once

#include <string>

#include "catalogue_code_page.h"
#include "command_line.h"
#include "folder_chooser.h"

namespace sorvelin {

// Opens the window Form1 on the working directory, where the program has entered the folder
// `line` gives, reading the catalogues in the code page chosen (a warning box first names an
// unusable one, or one that could not be remembered), and runs the application's event loop until
// it is closed; returns the exit status (see exit_status.h). With --choose-folder and no folder
// given, first asks `chooser` for the folder and enters it: a cancelled chooser ends at once with
// kExitOk, a folder that cannot be entered is shown as an error and ends with kExitFailure. Needs a
// QApplication.
int runWindow(const CommandLine& line, const FolderChooser& chooser,
              const CodePageChoice& codePage);

// The window as the program starts it (a WindowStart, see program.h): the application object on
// Qt's options of `line`, with the program's icon and desktop name, then runWindow() with the
// desktop's folder chooser.
int startWindow(const std::string& programName, const CommandLine& line, const std::string& places,
                const CodePageChoice& codePage);

}  // namespace sorvelin
