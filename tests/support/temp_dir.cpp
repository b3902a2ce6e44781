/*
 * Turns the errors that the scratch directory helpers only report into GoogleTest failures,
 * recorded with ADD_FAILURE so that the test carries on.
 */
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "folder_of.h"

namespace sorvelin::testing {

TempWorkingDir::TempWorkingDir() {
  if (!dir_.error().empty()) ADD_FAILURE() << dir_.error();
}

void writeFile(const std::string& name, std::string_view bytes) {
  if (!writeFileBytes(name, bytes)) ADD_FAILURE() << "cannot write " << name;
}

std::string readFile(const std::string& name) {
  std::optional<std::string> bytes = readFileBytes(name);
  if (!bytes) {
    ADD_FAILURE() << "cannot read " << name;
    return {};
  }
  return std::move(*bytes);
}

// access() follows symbolic links, so a dangling link counts as missing.
bool fileExists(const std::string& name) { return ::access(name.c_str(), F_OK) == 0; }

std::vector<std::string> directoryEntries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.emplace_back(baseNameOf(entry.path().native()));
  // directory_iterator gives names in no set order; sorting makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace sorvelin::testing
