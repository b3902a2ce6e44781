#include "program.h"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "catalogue_code_page.h"
#include "command_line.h"
#include "console_operation.h"
#include "diagnostic.h"
#include "exit_status.h"
#include "quoted_name.h"
#include "start_folder.h"
#include "write_all.h"

namespace sorvelin {
namespace {

int printText(const std::string& text) {
  const int errnum = writeAll(STDOUT_FILENO, text);
  if (errnum == 0) return kExitOk;
  printOutputError(errnum);
  return kExitFailure;
}

}  // namespace

std::string windowPlaces(const CommandLine& line) {
  struct Place {
    const char* what;
    const char* option;
    const char* variable;
  };
  constexpr Place kPlaces[] = {{"platform", "platform", "QT_QPA_PLATFORM"},
                               {"X display", "display", "DISPLAY"},
                               {"Wayland display", nullptr, "WAYLAND_DISPLAY"}};
  std::string places;
  for (const Place& place : kPlaces) {
    std::optional<std::string> value;
    if (place.option) value = qtOptionValue(line, place.option);
    const char* variable = std::getenv(place.variable);
    if (!value && variable && *variable) value = variable;
    if (!value) continue;
    if (!places.empty()) places += ", ";
    places += std::string(place.what) + " " + quotedForTerminal(*value);
  }
  return places;
}

bool startedWithoutATerminal() { return ::isatty(STDERR_FILENO) != 1; }

namespace {

// Shows `text`, a failure of a start that asked for the window and has gone to standard error,
// in `show`'s box as well when nobody reads standard error and a display is named for it.
void showFailedStart(StartFailureBox show, const char* programName, const CommandLine& line,
                     const std::string& text) {
  if (!show || !startedWithoutATerminal()) return;
  const std::string places = windowPlaces(line);
  if (!places.empty()) show(programName, line.qtArguments, places, text);
}

// Checks the code page chosen for a task without a window and warns of what the task does
// about it; false, with the error reported, when the task is not to run.
bool acceptCodePage(const CommandLine& line, const CodePageChoice& codePage) {
  if (codePage.unusableName && codePage.given) {
    printDiagnostic(refusedCodePageText(codePage));
    return false;
  }
  if (!codePage.notRemembered.empty()) printDiagnostic(notRememberedText(codePage));
  // The conversions take the bytes as they are, whatever the code page.
  if (codePage.unusableName && line.task == Task::kSearch)
    printDiagnostic(unusableCodePageText(codePage));
  return true;
}

}  // namespace

int runProgram(int& argc, char** argv, WindowStart startWindow, StartFailureBox showStartFailure) {
  // The locale a QApplication would set, so that messages read the same without a window.
  std::setlocale(LC_ALL, "");

  std::string error;
  const std::optional<CommandLine> line = parseCommandLine(argc, argv, error);
  const char* programName = argc > 0 ? argv[0] : kProgramName.data();
  if (!line) {
    printDiagnostic(error);
    (void)writeAll(STDERR_FILENO, usageHintText());
    // Qt's options are not to be trusted in arguments that could not be taken apart.
    if (asksForTheWindow(argc, argv))
      showFailedStart(showStartFailure, programName, CommandLine{}, error);
    return kExitFailure;
  }
  if (line->task == Task::kHelp) return printText(helpText());
  if (line->task == Task::kVersion) return printText(versionText());
  if (line->task == Task::kCodePageHelp) return printText(codePageHelpText());

  // The folder as the messages name it: as given, or "." for the one the program started in.
  const std::string folder = line->folder ? startFolderOf(*line->folder) : ".";
  // Before any window, so that the window, the catalogue list and the import files all work
  // in the folder as if the program had been started there.
  if (line->folder && !enterStartFolder(*line->folder, error)) {
    printDiagnostic(error);
    if (line->task == Task::kWindow) showFailedStart(showStartFailure, programName, *line, error);
    return kExitFailure;
  }
  // A conversion takes the bytes as they are: it opens no settings, unless a code page given
  // is to be remembered.
  const bool choosesCodePage = line->task != Task::kConvert || line->codePage;
  const CodePageChoice codePage =
      choosesCodePage ? chooseCatalogueCodePage(line->codePage) : CodePageChoice{};
  if (line->task != Task::kWindow) {
    if (!acceptCodePage(*line, codePage)) return kExitFailure;
    return runConsoleTask(*line, codePage.page, folder);
  }
  const std::string places = windowPlaces(*line);
  if (places.empty()) {
    printDiagnostic("The window needs a desktop session (no DISPLAY or WAYLAND_DISPLAY); " +
                    consoleOptionsText("and") + " work without one");
    return kExitFailure;
  }
  if (!startWindow) {
    printDiagnostic("This build has no window; " + consoleOptionsText("and") + " work without one");
    return kExitFailure;
  }
  return startWindow(programName, *line, places, codePage);
}

}  // namespace sorvelin
