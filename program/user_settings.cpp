#include "user_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include "system_error.h"

namespace sorvelin {
namespace {

// Why `file` cannot be written, as errno, or 0 when nothing on its way says so. QSettings
// tells only that it failed; the file system tells why.
int unwritableReason(const std::string& file) {
  if (::access(file.c_str(), W_OK) == 0) return 0;
  if (errno != ENOENT) return errno;
  // The file is to be made, with the folders it is in: the nearest one there must let it be.
  std::string folder = file;
  while (true) {
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return 0;
    folder.resize(slash == 0 ? 1 : slash);
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return ENOTDIR;
      return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
    }
    if (errno != ENOENT) return errno;
    if (folder == "/") return 0;
  }
}

}  // namespace

UserSettings::UserSettings() : QSettings(filePath(), QSettings::IniFormat) {}

QString UserSettings::filePath() {
  QString configHome = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
  if (!QDir::isAbsolutePath(configHome)) configHome = QDir::homePath() + QStringLiteral("/.config");
  return configHome + QStringLiteral("/sorvelin/sorvelin-converter.conf");
}

std::string UserSettings::save() {
  sync();
  if (status() == QSettings::NoError) return {};
  const std::string file = QFile::encodeName(fileName()).toStdString();
  std::string text = "cannot write \"" + file + "\"";
  if (const int errnum = unwritableReason(file)) text += ": " + systemErrorText(errnum);
  return text;
}

}  // namespace sorvelin
