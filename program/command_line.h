#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import_formats.h"

namespace sorvelin {

// What the program is asked to do.
enum class Task { kWindow, kConvert, kSearch, kHelp, kVersion, kCodePageHelp };

// The program's arguments taken apart. Texts are the bytes given, never decoded.
struct CommandLine {
  Task task = Task::kWindow;
  const ImportFormatEntry* importFormat = nullptr;  // kConvert's format
  bool chooseFolder = false;            // --choose-folder: ask for the folder when none is given
  std::optional<std::string> folder;    // the folder to work in, or a catalogue file in it
  std::string searchText;               // --search's text
  std::optional<std::string> codePage;  // --codepage's name
  bool showProgress = true;             // a progress line on a terminal; off with --no-progress
  bool listUnconverted = false;         // --list-unconverted: kConvert lists the lines it leaves
  // The options every Qt program takes (-platform, -style, -reverse...), for the window, each
  // as Qt takes it: "-style", "Fusion".
  std::vector<std::string> qtArguments;
};

// The value of Qt's option `name` ("platform", "display") in `line`, the last one given;
// nullopt when it was not given.
std::optional<std::string> qtOptionValue(const CommandLine& line, std::string_view name);

// Takes apart `argv` (`argc` entries, the program's name first) without an application object.
// Options of more than one letter may be given with one dash, as Qt's own are. nullopt for a
// bad option, an option without its value, two modes at once, an extra argument or one of Qt's
// options with a mode, with `error` set to one line saying what is wrong.
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv, std::string& error);

// Whether `argv` asks for the window, also when parseCommandLine() refuses it: no option of a
// task without a window (--cdcat, --disclib, --search, --help, --version, --codepage help) is
// among them, so that the window is what was meant.
bool asksForTheWindow(int argc, const char* const* argv);

// The options of the tasks without a window, "--cdcat, --disclib and --search" with
// `conjunction` "and", for the messages that name them.
std::string consoleOptionsText(std::string_view conjunction);

// What --help prints: how to call the program, every option and argument, Qt's apart, and last
// where to read more (the man page).
std::string helpText();
// Who holds the program's copyright, with the year, as LICENSE names them.
inline constexpr std::string_view kCopyrightHolder = "2026 the Sorvelin project";

// What --version prints: "sorvelin-converter" and the version (kVersion) on the first line, then
// the copyright and the licence, as GNU programs print them.
std::string versionText();
// The line that follows a bad option's message on standard error.
std::string usageHintText();

}  // namespace sorvelin
