#pragma once

#include <QSettings>
#include <string>

namespace sorvelin {

// The user's settings of the program, in the desktop's usual place:
// $XDG_CONFIG_HOME/sorvelin/sorvelin-converter.conf (by default under ~/.config).
class UserSettings : public QSettings {
 public:
  UserSettings();

  // Where the settings are kept: under $XDG_CONFIG_HOME when that is an absolute path, else
  // under ~/.config, as the XDG base directory rules say (a relative one is ignored).
  static QString filePath();

  // Writes what was set to the file. Empty when done; else one line naming the file and the
  // reason it could not be written.
  std::string save();
};

}  // namespace sorvelin
