/*
 * Keeps the selection at -1 or a valid index, so selectedName() needs only a sign check before
 * nameAt().
 */
#include "name_catalogue_list.h"

namespace sorvelin {

int NameCatalogueList::count() const { return static_cast<int>(names_.size()); }

void NameCatalogueList::select(int index) {
  selected_ = index >= 0 && index < count() ? index : -1;
}

int NameCatalogueList::selectedIndex() const { return selected_; }

std::string NameCatalogueList::selectedName() const {
  return selected_ < 0 ? std::string() : nameAt(selected_);
}

std::string NameCatalogueList::nameAt(int index) const {
  // A negative index converts to a huge size_t, so at() throws std::out_of_range for it too.
  return names_.at(static_cast<std::size_t>(index));
}

}  // namespace sorvelin
