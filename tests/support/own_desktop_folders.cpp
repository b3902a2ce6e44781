// Linked into a test program so that, from before main() on, it and every program it starts
// keep their settings, caches and runtime files in folders of the test's own (desktopFolders()),
// never in those of whoever runs the tests; Qt reads where they are from the environment.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "test_folders.h"

namespace {

[[maybe_unused]] const bool kInPlace = [] {
  const std::string error = sorvelin::testing::useDesktopFolders();
  if (!error.empty()) {
    std::fprintf(stderr, "no folders of the test's own: %s\n", error.c_str());
    std::_Exit(1);
  }
  return true;
}();

}  // namespace
