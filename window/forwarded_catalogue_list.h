#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "catalogue_list.h"
#include "window_calls.h"

namespace sorvelin {

// The catalogue list as a background operation sees it: the names `list` holds when the operation
// starts (it is filled once, so they stay its names), and the selection as the operation sets it,
// shown in `list` on the window's thread after every call the operation made before. While one
// selection is still to be shown, a later one takes its place, so that a walk over many small files
// does not wait for the window to show each. A selection the user makes meanwhile steers the
// operation no more than one made before it.
class ForwardedCatalogueList : public CatalogueList {
 public:
  // On the window's thread; `list` outlives `calls`' window, or calls is abandoned first.
  ForwardedCatalogueList(CatalogueList& list, WindowCalls& calls);

  // On the operation's thread.
  int count() const override { return static_cast<int>(names_.size()); }
  void select(int index) override;
  int selectedIndex() const override { return selected_; }
  std::string selectedName() const override;
  std::string nameAt(int index) const override { return names_.at(index); }
  const std::vector<std::string>* fixedNames() const override { return &names_; }

 private:
  CatalogueList& list_;
  WindowCalls& calls_;
  std::vector<std::string> names_;
  int selected_;
  struct Shown {
    std::atomic<int> index{-1};       // the selection to show
    std::atomic<bool> posted{false};  // a call that shows it is still to run
  };
  std::shared_ptr<Shown> shown_ = std::make_shared<Shown>();
};

}  // namespace sorvelin
