#pragma once

#include <string>
#include <vector>

#include "catalogue_list.h"

namespace sorvelin {

// The catalogue list over the names it is given (such as listCatalogueFiles() finds), in that
// order, for a walk without a window; selecting an entry only remembers it.
class NameCatalogueList : public CatalogueList {
 public:
  explicit NameCatalogueList(std::vector<std::string> names) : names_(std::move(names)) {}

  int count() const override;
  // An index outside the list selects no entry.
  void select(int index) override;
  int selectedIndex() const override;
  std::string selectedName() const override;
  std::string nameAt(int index) const override;
  const std::vector<std::string>* fixedNames() const override { return &names_; }

 private:
  std::vector<std::string> names_;
  int selected_ = -1;
};

}  // namespace sorvelin
