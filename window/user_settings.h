#pragma once

#include <QSettings>

namespace sorvelin {

// The user's settings of the program, in the desktop's usual place:
// $XDG_CONFIG_HOME/sorvelin/sorvelin-converter.conf (by default under ~/.config).
class UserSettings : public QSettings {
 public:
  UserSettings()
      : QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("sorvelin"),
                  QStringLiteral("sorvelin-converter")) {}
};

}  // namespace sorvelin
