#pragma once

#include <QListView>

#include "byte_list_model.h"
#include "catalogue_list.h"

namespace sorvelin {

// The catalogue list as a list view shows it: the rows of `names`, selected through `view`,
// whose model `names` is. Selecting an entry makes it the view's current one and scrolls to it.
class ViewCatalogueList : public CatalogueList {
 public:
  ViewCatalogueList(QListView& view, const ByteListModel& names) : view_(view), names_(names) {}

  int count() const override;
  void select(int index) override;
  int selectedIndex() const override;
  std::string selectedName() const override;
  std::string nameAt(int index) const override;

 private:
  QListView& view_;
  const ByteListModel& names_;
};

}  // namespace sorvelin
