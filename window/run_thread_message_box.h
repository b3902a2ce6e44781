#pragma once

#include "message_box.h"

namespace sorvelin {

// A message box that shows nothing on the window and may be called from a background run's
// own thread, such as one that writes to a console: the run calls it there, in the order of its
// calls, rather than handing each box to the window's thread and waiting for it.
class RunThreadMessageBox : public MessageBox {};

}  // namespace sorvelin
