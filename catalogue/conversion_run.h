#pragma once

#include "catalogue_list.h"
#include "import_format.h"
#include "message_box.h"

namespace sorvelin {

// Converts every line of every catalogue file into `format`'s import file, then reports how
// many lines it could not convert in an information box titled "Log".
//
// When the import file cannot be created or written, one error box names it and the reason,
// no result is reported, and an earlier import file is left as it was.
void runConversion(CatalogueList& list, MessageBox& messages, const ImportFormat& format);

}  // namespace sorvelin
