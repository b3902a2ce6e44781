#include "app_icon.h"

// Outside any namespace, as Q_INIT_RESOURCE requires. Called from the library itself so that
// the linker keeps the resource of this static library in every program that uses the icon.
static void initIconResource() { Q_INIT_RESOURCE(window_icons); }

namespace sorvelin {

QIcon applicationIcon() {
  static const bool initialised = (initIconResource(), true);
  (void)initialised;
  QIcon icon;
  icon.addFile(QStringLiteral(":/icons/sorvelin_16.xpm"), QSize(16, 16));
  icon.addFile(QStringLiteral(":/icons/sorvelin_32.xpm"), QSize(32, 32));
  return icon;
}

}  // namespace sorvelin
