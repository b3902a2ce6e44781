#include "app_icon.h"

#include <QDirIterator>

// Outside any namespace, as Q_INIT_RESOURCE requires. Called from the library itself so that
// the linker keeps the resource of this static library in every program that uses the icon.
static void initIconResource() { Q_INIT_RESOURCE(window_icons); }

namespace sorvelin {

QIcon applicationIcon() {
  static const bool initialised = (initIconResource(), true);
  (void)initialised;
  // The resource holds the theme's PNGs themselves (see window_icons.qrc), so the window and
  // the desktop show the same pictures; each file's size is read from the file.
  QIcon icon;
  QDirIterator pictures(QStringLiteral(":/icons"), QDir::Files);
  while (pictures.hasNext()) icon.addFile(pictures.next());
  return icon;
}

}  // namespace sorvelin
