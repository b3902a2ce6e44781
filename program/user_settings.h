#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <string>

namespace sorvelin {

// The user's settings of the program, in the desktop's usual place:
// $XDG_CONFIG_HOME/sorvelin/sorvelin-converter.conf (by default under ~/.config). The file is
// read and written only when it is missing or a regular file of at most kMaxFileBytes (one
// that a link names counts as what it names): anything else in its place (a FIFO, a device, a
// huge file) is never opened, and the first settings of the process that meet it warn once on
// standard error, naming it; every value then reads as its default and nothing is written.
class UserSettings {
 public:
  static constexpr long long kMaxFileBytes = 1024 * 1024;

  UserSettings();
  UserSettings(const UserSettings&) = delete;
  UserSettings& operator=(const UserSettings&) = delete;
  ~UserSettings();

  // Where the settings are kept: under $XDG_CONFIG_HOME when that is an absolute path, else
  // under ~/.config, as the XDG base directory rules say (a relative one is ignored).
  static QString filePath();
  QString fileName() const { return filePath_; }

  QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
  bool contains(const QString& key) const;
  void setValue(const QString& key, const QVariant& value);
  void clear();

  // Writes what was set to the file. Empty when done or when the file was set aside (which
  // was warned of); else one line naming the file and the reason it could not be written.
  std::string save();

 private:
  const QString filePath_;
  std::unique_ptr<QSettings> file_;  // null when the file in its place was set aside
};

}  // namespace sorvelin
