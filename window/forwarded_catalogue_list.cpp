/*
 * Copies the list's names when built, answers from those copies, and passes selections to the
 * window's thread through two shared atomics.
 */
#include "forwarded_catalogue_list.h"

namespace sorvelin {

ForwardedCatalogueList::ForwardedCatalogueList(CatalogueList& list, WindowCalls& calls)
    : list_(list), calls_(calls), selected_(list.selectedIndex()) {
  const int count = list.count();
  names_.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) names_.push_back(list.nameAt(index));
}

void ForwardedCatalogueList::select(int index) {
  selected_ = index >= 0 && index < count() ? index : -1;
  // Stored before the flag is tested, so a call still waiting picks it up: select(3) and then
  // select(5) before it runs shows 5.
  shown_->index.store(index);
  if (shown_->posted.exchange(true)) return;
  calls_.post([&list = list_, shown = shown_] {
    // A selection made from here on posts a call of its own.
    shown->posted.store(false);
    list.select(shown->index.load());
  });
}

std::string ForwardedCatalogueList::selectedName() const {
  return selected_ < 0 ? std::string() : names_[static_cast<std::size_t>(selected_)];
}

}  // namespace sorvelin
