#pragma once

#include "buffered_writer.h"

namespace sorvelin {

// Where import lines are built: the import file's writer, or bytes gathered in memory.
using ImportBuffer = BufferedWriter;

}  // namespace sorvelin
