#pragma once

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

namespace sorvelin {

// The application object of the window, started with the program's name and Qt's own options
// (-style, -platform...). When Qt can open the window on no platform (no display to reach, an
// unknown platform, a plugin missing), writes one line, "Cannot open the window: `where`: " and
// Qt's reason, with the hint that the command line needs no display, and ends the process with
// kExitFailure, where Qt would abort it. Qt's messages while it starts are held back until
// then, and passed on as usual once it has started.
class WindowApplication {
 public:
  WindowApplication(const std::string& programName, const std::vector<std::string>& qtArguments,
                    const std::string& where);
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

}  // namespace sorvelin
