// Texts the program did not write itself (arguments, the environment, the settings file, the
// program's own path) in its messages on standard error, end to end through the real
// sorvelin-converter: one that holds an escape sequence or another control character is
// shell-quoted there, so that nothing of it reaches the terminal as a control.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

// An OSC 52 sequence, which would put "Hello" on the clipboard, and one that clears the screen.
const std::string kEscapes = "x\033]52;c;SGVsbG8=\a\033[2Jdir";
const std::string kEscapesQuoted = R"('x'$'\033'']52;c;SGVsbG8='$'\a\033''[2Jdir')";
// The same without "=" and ";", which an option and the settings file read as their own.
const std::string kClear = "x\033[2Jdir\a";
const std::string kClearQuoted = R"('x'$'\033''[2Jdir'$'\a')";
const std::string kHelpHint = " (--codepage help lists common ones)\n";
const std::string kUsageHint = "Try 'sorvelin-converter --help' for more information.\n";

// Where the first byte of `text` that a terminal takes as a control is (C0 but the line end,
// DEL, a C1 control in UTF-8), or npos.
std::size_t firstControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7f) return i;
    if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9f)
      return i;
  }
  return std::string::npos;
}

std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

struct Case {
  const char* what;
  std::vector<std::string> arguments;
  std::vector<std::string> environment = {};
  void (*prepare)() = nullptr;  // run in the working directory
  int status = 2;
  std::string err = "";  // all of standard error, or empty to check `holds` alone
  std::string holds = "";
  std::vector<std::string> launcher = {};
};

void expectQuoted(const Case& c) {
  SCOPED_TRACE(c.what);
  TempWorkingDir dir;
  writeFile("a.sorv", "L1|Label|C:\\x|1|d\r\n");
  if (c.prepare) c.prepare();
  // "@DIR@" stands for the working directory, as the program's own path names it.
  const auto expanded = [folder = realPath(dir.path())](std::string text) {
    if (const std::size_t at = text.find("@DIR@"); at != std::string::npos)
      text.replace(at, 5, folder);
    return text;
  };
  std::vector<std::string> environment;
  for (const std::string& entry : c.environment) environment.push_back(expanded(entry));
  const ProgramRun run =
      runConverter(c.arguments, {.environment = environment, .launcher = c.launcher});
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(firstControl(run.err), std::string::npos) << run.err;
  if (!c.err.empty()) {
    EXPECT_EQ(run.err, expanded(c.err));
  }
  EXPECT_NE(run.err.find(expanded(c.holds)), std::string::npos)
      << "no " << expanded(c.holds) << " in\n"
      << run.err;
}

const char kSettingsFolder[] = "config\033[2J";

TEST(RawTextMessages, CommandLineAndSettingsTextsAreQuoted) {
  const std::string settingsHome = "XDG_CONFIG_HOME=@DIR@/" + std::string(kSettingsFolder);
  const Case cases[] = {
      {.what = "a folder that cannot be entered",
       .arguments = {"--cdcat", kEscapes},
       .err = "sorvelin-converter: Cannot enter folder " + kEscapesQuoted +
              ": No such file or directory\n"},
      {.what = "a catalogue file in a folder that cannot be entered",
       .arguments = {"--search", "x", kEscapes + "/a.sorv"},
       .err = "sorvelin-converter: Cannot enter folder " +
              kEscapesQuoted.substr(0, kEscapesQuoted.size() - 1) +
              "/a.sorv': No such file or directory\n"},
      {.what = "an unexpected argument",
       .arguments = {"--cdcat", ".", kEscapes},
       .err = "sorvelin-converter: Unexpected argument " + kEscapesQuoted + "\n" + kUsageHint},
      {.what = "an unknown option",
       .arguments = {"--" + kClear},
       .err = "sorvelin-converter: Unknown option " + kClearQuoted + "\n" + kUsageHint},
      {.what = "two unknown options",
       .arguments = {"--" + kClear, "-bogus"},
       .err = "sorvelin-converter: Unknown options: " + kClearQuoted + ", 'bogus'\n" + kUsageHint},
      {.what = "an unknown code page given",
       .arguments = {"--codepage", kEscapes, "--search", "x"},
       .err = "sorvelin-converter: Unknown code page " + kEscapesQuoted + ": nothing was read" +
              kHelpHint},
      {.what = "an unknown code page remembered",
       .arguments = {"--search", "Label"},
       .environment = {settingsHome},
       .prepare =
           [] {
             std::filesystem::create_directories(std::string(kSettingsFolder) + "/sorvelin");
             writeFile(std::string(kSettingsFolder) + "/sorvelin/sorvelin-converter.conf",
                       "[General]\ncodepage=" + kClear + "\n");
           },
       .status = 0,
       .err = "sorvelin-converter: Unknown code page " + kClearQuoted +
              ": the catalogues are read in the system's code page" + kHelpHint},
      {.what = "a settings file that cannot be written",
       .arguments = {"--codepage", "windows-1252", "--search", "Label"},
       .environment = {settingsHome},
       .prepare = [] { writeFile(kSettingsFolder, ""); },
       .status = 0,
       .err = "sorvelin-converter: Code page \"windows-1252\" is used for this run but not "
              "remembered: cannot write '@DIR@/"
              "config'$'\\033''[2J/sorvelin/sorvelin-converter.conf': Not a directory\n"},
      {.what = "a settings file set aside",
       .arguments = {"--search", "Label"},
       .environment = {settingsHome},
       .prepare =
           [] {
             std::filesystem::create_directories(std::string(kSettingsFolder) +
                                                 "/sorvelin/sorvelin-converter.conf");
           },
       .status = 0,
       .err = "sorvelin-converter: The settings file '@DIR@/"
              "config'$'\\033''[2J/sorvelin/sorvelin-converter.conf' is not a regular file: it is "
              "neither read "
              "nor written\n"},
      // U+0085, a C1 control, which windows-1252 lacks.
      {.what = "a search text's character the code page lacks",
       .arguments = {"--codepage", "windows-1252", "--search", "\xc2\x85"},
       .status = 0,
       .err = "sorvelin-converter: ''$'\\302\\205' (U+0085) in the search text is not in code "
              "page windows-1252: no catalogue line can hold it, so nothing is found\n"},
  };
  for (const Case& c : cases) expectQuoted(c);
}

#ifdef SORVELIN_TESTS_THE_WINDOW
TEST(RawTextMessages, WindowPlacesAndTheWindowProgramsPathAreQuoted) {
  // The program alone in a folder whose name holds an escape sequence, without the window
  // program beside it.
  const std::vector<std::string> alone = {
      "/bin/sh", "-c",
      R"(mkdir "$1" && cp "$2" "$1/alone" && cd "$1" && shift 2 && exec ./alone "$@")", "sh",
      kClear};
  const Case cases[] = {
      {.what = "an X display from the environment",
       .arguments = {},
       .environment = {"DISPLAY=:9" + kEscapes},
       .holds = "sorvelin-converter: Cannot open the window: X display ':9x'$'\\033'']52;c;"
                "SGVsbG8='$'\\a\\033''[2Jdir': "},
      {.what = "a display given as Qt's option",
       .arguments = {"-display", kClear},
       .holds = "Cannot open the window: X display " + kClearQuoted + ": "},
      {.what = "a platform from the environment",
       .arguments = {},
       .environment = {"QT_QPA_PLATFORM=" + kClear},
       .holds = "Cannot open the window: platform " + kClearQuoted + ": "},
      {.what = "the window program's path",
       .arguments = {"."},
       .environment = {"DISPLAY=:999"},
       .holds = "Cannot start the window program '@DIR@/" + kClearQuoted.substr(1) +
                "'/sorvelin-converter-window' or ",
       .launcher = alone},
  };
  for (const Case& c : cases) expectQuoted(c);
}
#endif

}  // namespace
}  // namespace sorvelin::testing
