#include "program.h"

#include <unistd.h>

#include <QApplication>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "app_icon.h"
#include "catalogue_code_page.h"
#include "command_line.h"
#include "console_run.h"
#include "diagnostic.h"
#include "exit_status.h"
#include "folder_chooser.h"
#include "start_folder.h"
#include "window_run.h"
#include "write_all.h"

namespace sorvelin {
namespace {

int printText(const std::string& text) {
  const int errnum = writeAll(STDOUT_FILENO, text);
  if (errnum == 0) return kExitOk;
  printOutputError(errnum);
  return kExitFailure;
}

// Whether a window can be shown at all: Qt would abort without a display to connect to.
bool haveDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int runProgram(int& argc, char** argv) {
  // The locale a QApplication would set, so that messages read the same without a window.
  std::setlocale(LC_ALL, "");
  // A write to a closed pipe is to fail with EPIPE, reported as a failure, rather than end
  // the program by a signal.
  std::signal(SIGPIPE, SIG_IGN);

  std::string error;
  const std::optional<CommandLine> line = parseCommandLine(argc, argv, error);
  if (!line) {
    printDiagnostic(error);
    (void)writeAll(STDERR_FILENO, usageHintText());
    return kExitFailure;
  }
  if (line->task == Task::kHelp) return printText(helpText());
  if (line->task == Task::kVersion) return printText(versionText());
  if (line->task == Task::kCodePageHelp) return printText(codePageHelpText());

  // Before any window, so that the window, the catalogue list and the import files all work
  // in the folder as if the program had been started there.
  if (line->folder && !enterStartFolder(*line->folder, error)) {
    printDiagnostic(error);
    return kExitFailure;
  }
  const CodePageChoice codePage = chooseCatalogueCodePage(line->codePage);
  if (line->task != Task::kWindow) {
    if (codePage.unknownName) {
      printDiagnostic(unknownCodePageText(*codePage.unknownName));
      return kExitFailure;
    }
    return runConsoleTask(*line, codePage.page);
  }
  if (!haveDisplay()) {
    printDiagnostic(
        "the window needs a desktop session (no DISPLAY or WAYLAND_DISPLAY); --cdcat, --disclib "
        "and --search work without one");
    return kExitFailure;
  }

  QApplication app(argc, argv);
  app.setWindowIcon(applicationIcon());
  app.setDesktopFileName(QString::fromLatin1(kProgramName.data(), qsizetype(kProgramName.size())));
  return runWindow(*line, chooseFolderWithDialog, codePage);
}

}  // namespace sorvelin
