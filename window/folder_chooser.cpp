/*
 * Passes the remembered folder to a replaceable chooser and stores the answer, so that each folder
 * chosen becomes the next question's starting point.
 */
#include "folder_chooser.h"

#include <QDir>
#include <QFileDialog>

#include "user_settings.h"

namespace sorvelin {
namespace {

const QString kLastFolderKey = QStringLiteral("lastFolder");

}  // namespace

QString chooseFolderWithDialog(const QString& startFolder) {
  return QFileDialog::getExistingDirectory(nullptr,
                                           QStringLiteral("Choose the folder of the catalogues"),
                                           startFolder, QFileDialog::ShowDirsOnly);
}

std::optional<QString> askForStartFolder(const FolderChooser& chooser) {
  UserSettings settings;
  const QString folder = chooser(settings.value(kLastFolderKey, QDir::homePath()).toString());
  // A cancelled QFileDialog returns a null string, which isEmpty() also matches; leaving here
  // keeps it from overwriting the stored folder.
  if (folder.isEmpty()) return std::nullopt;
  settings.setValue(kLastFolderKey, folder);
  return folder;
}

}  // namespace sorvelin
