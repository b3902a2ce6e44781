#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "import_samples.h"
#include "temp_dir.h"

namespace sorvelin::testing {

// Checks that the working directory holds `others` and the import file `name`, byte for byte
// the earlier one and the same file as `before`.
inline void expectEarlierImportFileLeft(const std::string& name, const struct stat& before,
                                        std::vector<std::string> others) {
  others.push_back(name);
  std::sort(others.begin(), others.end());
  EXPECT_EQ(directoryEntries(), others) << "no temporary file is left";
  struct stat after;
  ASSERT_EQ(::stat(name.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the earlier import file was replaced";
  EXPECT_TRUE(readFile(name) == kEarlierImport);
}

}  // namespace sorvelin::testing
