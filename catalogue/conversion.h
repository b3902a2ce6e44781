#pragma once

#include "catalogue_list.h"
#include "catalogue_walk.h"
#include "conversion_options.h"
#include "import_format.h"
#include "message_box.h"
#include "unconverted_lines.h"

namespace sorvelin {

// Converts every line of every catalogue file into `format`'s import file, then reports how
// many lines it could not convert in an information box titled "Log". A line that fails the
// bar check is reported where it is met, and converted all the same.
//
// When the import file cannot be created or written, one error box names it and the reason,
// no result is reported, and an earlier import file is left as it was. A catalogue file that
// cannot be read, or holds a line longer than the options' maxLineBytes, is reported and its
// lines up to there are converted. When a catalogue file cannot be opened or read for want of
// descriptors or memory, that error is the only report, and an earlier import file is left as
// it was. A conversion whose progress is asked to stop ends with no result reported, leaving an
// earlier import file as it was and nothing else behind; once every catalogue file is converted
// it passes the progress's point of no return, after which a stop is refused and the
// conversion goes on to put its file in place and report its result. When `unconverted` is
// given, each line left unconverted or failing the bar check is told to it, in walk order, as
// the line is reached, and all of them before the result is reported. `conversion` holds the
// conversion's own options. Returns how the walk ended.
WalkEnd runConversion(CatalogueList& list, MessageBox& messages, const ImportFormat& format,
                      const WalkOptions& options = {}, UnconvertedLines* unconverted = nullptr,
                      const ConversionOptions& conversion = {});

}  // namespace sorvelin
