/*
 * Grows a run's buffer, at least doubling it so that many small appends cost few reallocations.
 */
#include "converted_run.h"

#include <algorithm>
#include <new>

namespace sorvelin {

void ConvertedRun::reserve(std::size_t bytes) {
  const std::size_t capacity = std::max(bytes, 2 * capacity_);
  char* const grown = static_cast<char*>(std::realloc(data_.get(), capacity));
  // A failed realloc leaves the old block intact and still owned by data_.
  if (!grown) throw std::bad_alloc();
  (void)data_.release();
  data_.reset(grown);
  capacity_ = capacity;
}

}  // namespace sorvelin
