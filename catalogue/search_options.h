#pragma once

#include <cstddef>

namespace sorvelin {

// What a search may be given beyond the options of its walk.
struct SearchOptions {
  // How many threads beside the calling one read and search the runs of a large catalogue
  // file and the spans of many small ones; -1: as many as pay, up to 8 (none on one
  // processor). With none, the calling thread reads a large file's runs itself.
  int workers = -1;
  // About how many bytes each run of lines holds that such a thread reads and searches.
  std::size_t runBytes = 1024 * 1024;
  // How much memory the lines those threads found may take while they wait to be appended,
  // before no further run or span is begun.
  std::size_t foundBytesAhead = 8 * 1024 * 1024;
};

}  // namespace sorvelin
