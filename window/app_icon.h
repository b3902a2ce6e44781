#pragma once

#include <QIcon>

namespace sorvelin {

// The program's own icon: the pictures the desktop's icon theme is given, 16 to 256 pixels square.
QIcon applicationIcon();

}  // namespace sorvelin
