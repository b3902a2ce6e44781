#include "window_start.h"

#include <QApplication>
#include <QFile>
#include <string>

#include "app_icon.h"
#include "application_start.h"
#include "diagnostic.h"
#include "exit_status.h"
#include "form1.h"
#include "qt_message_box.h"
#include "qt_translations.h"
#include "start_folder.h"

namespace sorvelin {

int runWindow(const CommandLine& line, const FolderChooser& chooser,
              const CodePageChoice& codePage) {
  if (line.chooseFolder && !line.folder) {
    const std::optional<QString> folder = askForStartFolder(chooser);
    if (!folder) return kExitOk;
    std::string error;
    if (!enterStartFolder(QFile::encodeName(*folder).toStdString(), error)) {
      QtMessageBox(nullptr).error(error);
      return kExitFailure;
    }
  }
  Form1 form(nullptr, codePage.page);
  form.show();
  if (codePage.unusableName) QtMessageBox(&form).warning(unusableCodePageText(codePage));
  if (!codePage.notRemembered.empty()) QtMessageBox(&form).warning(notRememberedText(codePage));
  return QApplication::exec();
}

int startWindow(const std::string& programName, const CommandLine& line, const std::string& places,
                const CodePageChoice& codePage) {
  // Qt is given only its own options, in its own form: the folder and the program's options
  // are never taken for Qt's.
  WindowApplication application(programName, line.qtArguments, places);
  // Qt's dialogs (the folder chooser, the progress box's Cancel) in the user's language, where
  // Qt's translations are installed; the program's own texts stay as they are.
  (void)installQtTranslations(application.app(), QLocale());
  application.app().setWindowIcon(applicationIcon());
  application.app().setDesktopFileName(
      QString::fromLatin1(kProgramName.data(), qsizetype(kProgramName.size())));
  return runWindow(line, chooseFolderWithDialog, codePage);
}

}  // namespace sorvelin
