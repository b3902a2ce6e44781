/*
 * Shows a start failure's text in an error box, either on an application object that already
 * exists or on one made just for the box.
 */
#include "start_failure.h"

#include <QApplication>

#include "app_icon.h"
#include "application_start.h"
#include "qt_message_box.h"
#include "qt_translations.h"

namespace sorvelin {

void showStartFailure(const std::string& text) { QtMessageBox(nullptr).error(text); }

void startFailureBox(const std::string& programName, const std::vector<std::string>& qtArguments,
                     const std::string& places, const std::string& text) {
  // Comes before the translations, icon and box, which need it, and lives until the box is
  // dismissed.
  WindowApplication application(programName, qtArguments, places, /*quiet=*/true);
  (void)installQtTranslations(application.app(), QLocale());
  application.app().setWindowIcon(applicationIcon());
  showStartFailure(text);
}

}  // namespace sorvelin
