#pragma once

#include <QCoreApplication>
#include <QLocale>

namespace sorvelin {

// Installs Qt's own translations for `locale` into `app` (the texts of Qt's dialogs and
// buttons: the folder chooser, Cancel, OK), as Qt keeps them in its translations folder
// (QLibraryInfo::TranslationsPath). The program's own texts are not translated. Returns false,
// changing nothing, when Qt has no translation for that locale or none is installed.
bool installQtTranslations(QCoreApplication& app, const QLocale& locale);

}  // namespace sorvelin
