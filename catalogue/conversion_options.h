#pragma once

#include <cstddef>
#include <cstdint>

#include "import_file.h"

namespace sorvelin {

// What a conversion may be given beyond the options of its walk.
struct ConversionOptions {
  // How many threads beside the calling one convert the runs of a large catalogue file; -1:
  // as many as the processors this process may run on allow, up to 4 (none on one), for files
  // of parallelFrom bytes or more (conversion_workers.h).
  int workers = -1;
  // The smallest file whose conversion such threads speed up by more than they cost.
  std::uint64_t parallelFrom = 256ull * 1024 * 1024;
  // About how many bytes each run of lines holds that such a thread converts.
  std::size_t parallelBlockSize = 2 * 1024 * 1024;
  // How the new import file is written before it takes its name (ImportFile).
  TemporaryFile temporary = TemporaryFile::kUnnamedWhereItCan;
};

}  // namespace sorvelin
