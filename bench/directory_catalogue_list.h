#pragma once

#include <string>
#include <vector>

#include "catalogue_list.h"

namespace sorvelin::bench {

// The catalogue files of the working directory, listed once on construction by the same rules
// as the window's file list (letter case folded in ASCII only).
class DirectoryCatalogueList : public CatalogueList {
 public:
  DirectoryCatalogueList();

  int count() const override { return static_cast<int>(names_.size()); }
  void select(int index) override { selected_ = index; }
  int selectedIndex() const override { return selected_; }
  std::string selectedName() const override {
    return selected_ < 0 ? std::string() : names_[selected_];
  }

  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
  int selected_ = -1;
};

}  // namespace sorvelin::bench
