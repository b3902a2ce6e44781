#include "user_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>

#include "diagnostic.h"
#include "quoted_name.h"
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

// Why what stands at `file` is not to be opened as the settings, or empty when it may be: it
// is missing, a regular file that is not too large, or cannot be looked at (then QSettings
// meets the same error, which harms nothing). Looked at without opening it: opening a FIFO
// waits for a writer.
std::string setAsideReason(const std::string& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  if (st.st_size > UserSettings::kMaxFileBytes) return "is larger than 1 MiB";
  return {};
}

std::atomic<bool> gSetAsideWarned{false};

}  // namespace

UserSettings::UserSettings() : filePath_(filePath()) {
  const std::string file = QFile::encodeName(filePath_).toStdString();
  if (const std::string reason = setAsideReason(file); !reason.empty()) {
    if (!gSetAsideWarned.exchange(true))
      printDiagnostic("The settings file " + quotedForTerminal(file) + " " + reason +
                      ": it is neither read nor written");
    return;
  }
  file_ = std::make_unique<QSettings>(filePath_, QSettings::IniFormat);
}

UserSettings::~UserSettings() = default;

QString UserSettings::filePath() {
  QString configHome = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
  if (!QDir::isAbsolutePath(configHome)) configHome = QDir::homePath() + QStringLiteral("/.config");
  return configHome + QStringLiteral("/sorvelin/sorvelin-converter.conf");
}

QVariant UserSettings::value(const QString& key, const QVariant& defaultValue) const {
  return file_ ? file_->value(key, defaultValue) : defaultValue;
}

bool UserSettings::contains(const QString& key) const { return file_ && file_->contains(key); }

void UserSettings::setValue(const QString& key, const QVariant& value) {
  if (file_) file_->setValue(key, value);
}

void UserSettings::clear() {
  if (file_) file_->clear();
}

std::string UserSettings::save() {
  if (!file_) return {};
  file_->sync();
  if (file_->status() == QSettings::NoError) return {};
  const std::string file = QFile::encodeName(filePath_).toStdString();
  std::string text = "cannot write " + quotedForTerminal(file);
  if (const int errnum = unwritableReason(file)) text += ": " + systemErrorText(errnum);
  return text;
}

}  // namespace sorvelin
