#include "qt_translations.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace sorvelin {

bool installQtTranslations(QCoreApplication& app, const QLocale& locale) {
  // "qt" is the catalogue that gathers those of Qt's modules ("qtbase"...) for a language;
  // load() tries each of the locale's languages in turn, "de_DE" then "de".
  auto* translator = new QTranslator(&app);
  if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

}  // namespace sorvelin
