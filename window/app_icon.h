#pragma once

#include <QIcon>

namespace sorvelin {

// The program's own icon, a 16 by 16 and a 32 by 32 picture in 16 colours.
QIcon applicationIcon();

}  // namespace sorvelin
