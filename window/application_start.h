#pragma once

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

namespace sorvelin {

// The application object of the window, started with the program's name and Qt's own options
// (-style, -platform...). When Qt can open the window on no platform (no display to reach, an
// unknown platform, a plugin missing), writes one line, "Cannot open the window: `where`: " and
// Qt's reason, with what to do where Wayland was wanted without Qt's Wayland plugin
// (waylandAdvice) and the hint that the command line needs no display, and ends the process
// with kExitFailure, where Qt would abort it; with `quiet`, it ends so without a word. Qt's
// messages while it starts are held back until then, and passed on as usual once it has
// started.
class WindowApplication {
 public:
  WindowApplication(const std::string& programName, const std::vector<std::string>& qtArguments,
                    const std::string& where, bool quiet = false);
  WindowApplication(const WindowApplication&) = delete;
  WindowApplication& operator=(const WindowApplication&) = delete;
  ~WindowApplication();

  QApplication& app() { return *app_; }

 private:
  // Qt keeps argc and argv for the life of the application, and takes its options out of them.
  std::vector<std::string> arguments_;
  std::vector<char*> argv_;
  int argc_ = 0;
  std::unique_ptr<QApplication> app_;
};

// What to do when the window could not be opened on Wayland for want of Qt's Wayland plugin:
// "install qt6-wayland, or ..." when the platform named by -platform in `qtArguments` (else by
// QT_QPA_PLATFORM) is a Wayland one, or none is named in a Wayland session (WAYLAND_DISPLAY or
// XDG_SESSION_TYPE=wayland), and `pluginFolder` (Qt's plugins, QLibraryInfo::PluginsPath)
// holds no Wayland platform plugin; else empty.
std::string waylandAdvice(const std::vector<std::string>& qtArguments, const QString& pluginFolder);

}  // namespace sorvelin
