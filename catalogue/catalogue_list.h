#pragma once

#include <string>
#include <vector>

namespace sorvelin {

// The list of catalogue files as the window shows it: bare file names, indexed from 0,
// with at most one entry selected. The walk drives its selection.
class CatalogueList {
 public:
  virtual ~CatalogueList() = default;

  // Number of entries; never negative.
  virtual int count() const = 0;
  // Selects the entry at `index` (0 to count() - 1), or no entry for -1.
  virtual void select(int index) = 0;
  // Index of the selected entry, -1 when none is selected.
  virtual int selectedIndex() const = 0;
  // Bare file name of the selected entry, as bytes; empty when none is selected.
  virtual std::string selectedName() const = 0;
  // Bare file name of the entry at `index` (0 to count() - 1), as bytes, selecting nothing.
  virtual std::string nameAt(int index) const = 0;
  // The names of all entries, in order, where the list keeps them unchanged for as long as it
  // lives, so that other threads may read them meanwhile; null where it does not.
  virtual const std::vector<std::string>* fixedNames() const { return nullptr; }
};

}  // namespace sorvelin
