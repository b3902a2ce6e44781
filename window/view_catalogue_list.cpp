/*
 * Answers from the view's selection and the model's rows at each call and keeps no copy of either.
 */
#include "view_catalogue_list.h"

#include <QItemSelectionModel>

namespace sorvelin {

int ViewCatalogueList::count() const { return names_.rowCount(); }

void ViewCatalogueList::select(int index) {
  QItemSelectionModel& selection = *view_.selectionModel();
  // An index outside the rows, such as -1, drops the current index too, and selectedIndex() then
  // gives -1.
  if (index < 0 || index >= names_.rowCount()) {
    selection.clear();
    return;
  }
  selection.setCurrentIndex(names_.index(index), QItemSelectionModel::ClearAndSelect);
}

int ViewCatalogueList::selectedIndex() const {
  const QModelIndexList rows = view_.selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

std::string ViewCatalogueList::selectedName() const {
  const int index = selectedIndex();
  return index < 0 ? std::string() : nameAt(index);
}

std::string ViewCatalogueList::nameAt(int index) const {
  return std::string(names_.bytesAt(index));
}

}  // namespace sorvelin
