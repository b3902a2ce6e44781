#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace sorvelin {

// Asks the user for a folder, offering `startFolder` first; an empty string when the user
// cancelled. The seam between the program and the desktop's dialog.
using FolderChooser = std::function<QString(const QString& startFolder)>;

// The desktop's folder chooser, as a modal dialog. Needs a QApplication.
QString chooseFolderWithDialog(const QString& startFolder);

// Asks `chooser` for the folder to work in, offering the last folder chosen (at first the
// home folder), and remembers a folder chosen in the user's settings. nullopt when the user
// cancelled; the settings are then unchanged.
std::optional<QString> askForStartFolder(const FolderChooser& chooser);

}  // namespace sorvelin
