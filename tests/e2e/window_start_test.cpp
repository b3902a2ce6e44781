// The window's start, end to end through the real sorvelin-converter: with no display to reach
// it ends with one line and status 2, never an abort, and Qt's own options reach Qt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

constexpr char kPrefix[] = "sorvelin-converter: Cannot open the window: ";
constexpr char kHint[] = "; --cdcat, --disclib and --search work without a display\n";
constexpr char kWaylandAdvice[] =
    "Qt's Wayland plugin is not installed: install qt6-wayland, or set QT_QPA_PLATFORM=xcb to "
    "use XWayland";

struct Case {
  const char* what;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  std::string place;  // the platform or display the line names
  // A part of Qt's reason, or several separated by "|", one of which it holds: with Qt's
  // Wayland plugin the reason is the plugin's, without it that there is no such plugin.
  std::string reasonHolds;
};

bool holdsOneOf(const std::string& reason, const std::string& parts) {
  for (std::size_t start = 0;;) {
    const std::size_t bar = parts.find('|', start);
    if (reason.find(parts.substr(start, bar - start)) != std::string::npos) return true;
    if (bar == std::string::npos) return false;
    start = bar + 1;
  }
}

// One line naming the place and Qt's reason, with the hint, and status 2.
void expectCannotOpen(const Case& c) {
  SCOPED_TRACE(c.what);
  const ProgramRun run = runConverter(c.arguments, {.environment = c.environment});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  const std::string head = kPrefix + c.place + ": ";
  ASSERT_TRUE(run.err.starts_with(head)) << run.err;
  ASSERT_TRUE(run.err.ends_with(kHint)) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  const std::string reason =
      run.err.substr(head.size(), run.err.size() - head.size() - std::string(kHint).size());
  EXPECT_TRUE(holdsOneOf(reason, c.reasonHolds)) << reason;
  // Where Qt says it lacks its Wayland plugin, the line says what to do about it, last.
  if (reason.find("Could not find the Qt platform plugin \"wayland\"") != std::string::npos) {
    EXPECT_TRUE(reason.ends_with("; " + std::string(kWaylandAdvice))) << reason;
  }
}

TEST(WindowStart, NoDisplayToReachEndsWithOneLineAndStatusTwo) {
  TempWorkingDir dir;
  // A Wayland display is a socket in XDG_RUNTIME_DIR; none is served in this one.
  const std::string runtime = "XDG_RUNTIME_DIR=" + dir.path();
  const Case cases[] = {
      {"an X display nobody serves", {}, {"DISPLAY=:999"}, "X display \":999\"", ":999"},
      {"a Wayland display no compositor serves",
       {},
       {"WAYLAND_DISPLAY=no-compositor", runtime},
       "Wayland display \"no-compositor\"",
       "\"wayland\"|wl_display"},
      {"a platform that does not exist",
       {},
       {"QT_QPA_PLATFORM=bogus"},
       "platform \"bogus\"",
       "\"bogus\""},
      {"the Wayland platform without a compositor or without Qt's plugin",
       {},
       {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=no-compositor", runtime},
       "platform \"wayland\", Wayland display \"no-compositor\"",
       "\"wayland\"|wl_display"},
      {"a Wayland-only session",
       {"."},
       {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", runtime},
       "Wayland display \"wayland-0\"",
       "\"wayland\"|wl_display"},
  };
  for (const Case& c : cases) expectCannotOpen(c);
}

// A start that fails before the window, with a display named that cannot be reached: the box
// that the failure would be shown in cannot come, and the failure is written once, alone.
TEST(WindowStart, FailedStartWithoutADisplayToShowItOnIsOneLine) {
  TempWorkingDir dir;
  const std::string hint = "Try 'sorvelin-converter --help' for more information.\n";
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {"a bad option", {"--bogus"}, "sorvelin-converter: Unknown option 'bogus'\n" + hint},
      {"a folder that is not there",
       {"--choose-folder", "missing"},
       "sorvelin-converter: Cannot enter folder \"missing\": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun run = runConverter(c.arguments, {.environment = {"DISPLAY=:999"}});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(WindowStart, QtsOwnOptionsReachQt) {
  TempWorkingDir dir;
  const Case cases[] = {
      {"-platform", {"-platform", "bogus"}, {}, "platform \"bogus\"", "\"bogus\""},
      {"--platform= with more of Qt's options and a folder",
       {"--platform=bogus", "-style", "Fusion", "-reverse", "-qwindowgeometry", "100x100+0+0",
        "--qwindowtitle", "T", "."},
       {},
       "platform \"bogus\"",
       "\"bogus\""},
      {"-platform over QT_QPA_PLATFORM",
       {"-platform", "bogus"},
       {"QT_QPA_PLATFORM=offscreen"},
       "platform \"bogus\"",
       "\"bogus\""},
      {"-display", {"-display", ":999"}, {}, "X display \":999\"", ":999"},
  };
  for (const Case& c : cases) expectCannotOpen(c);
}

TEST(WindowStart, QtsOptionsAreForTheWindowOnly) {
  TempWorkingDir dir;
  writeFile("a.sorv", "D1|Label|C:\\x|1|d\r\n");
  const ProgramRun run = runConverter({"--cdcat", "-style", "Fusion"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "sorvelin-converter: -style is for the window; it does not go with --cdcat, --disclib "
            "or --search\nTry 'sorvelin-converter --help' for more information.\n");
  EXPECT_FALSE(fileExists("import_cdcat.txt"));
}

TEST(WindowStart, HelpListsQtsOptionsApart) {
  const ProgramRun run = runConverter({"--help"});
  EXPECT_EQ(run.status, 0);
  const std::size_t heading = run.out.find("\nOptions every Qt program takes, for the window:\n");
  ASSERT_NE(heading, std::string::npos) << run.out;
  EXPECT_LT(run.out.find("--search <text>"), heading);
  for (const char* option : {"--platform <name>", "--style <name>", "--display <name>", "--reverse",
                             "--qwindowgeometry <geometry>"}) {
    const std::size_t at = run.out.find(option);
    EXPECT_NE(at, std::string::npos) << option;
    EXPECT_GT(at, heading) << option;
  }
}

// The window is a program of its own, found beside the program or where it is installed.
TEST(WindowStart, WithoutTheWindowProgramSaysWhereItLookedAndEndsWithStatusTwo) {
  TempWorkingDir dir;
  // The program alone in this folder, without the window program beside it.
  const std::vector<std::string> alone = {"/bin/sh", "-c",
                                          R"(cp "$1" ./alone && shift && exec ./alone "$@")", "sh"};
  const ProgramRun run = runConverter({"."}, {.environment = {"DISPLAY=:999"}, .launcher = alone});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // Beside it, in the installed place next to it, and in the one it was built for, all three
  // by absolute paths.
  EXPECT_TRUE(run.err.starts_with("sorvelin-converter: Cannot start the window program \"/"))
      << run.err;
  EXPECT_NE(run.err.find("/../libexec/sorvelin-converter/sorvelin-converter-window\" or \"/"),
            std::string::npos)
      << run.err;
  // And where the window comes from, for a machine that has only the command line.
  EXPECT_TRUE(run.err.ends_with(
      "/libexec/sorvelin-converter/sorvelin-converter-window\": No such file or directory; it "
      "comes with the package sorvelin-converter, and --cdcat, --disclib and --search need no "
      "window\n"))
      << run.err;
  // The command line needs no window program.
  const ProgramRun search = runConverter({"--search", "x"}, {.launcher = alone});
  EXPECT_EQ(search.status, 0) << search.err;
}

}  // namespace
}  // namespace sorvelin::testing
