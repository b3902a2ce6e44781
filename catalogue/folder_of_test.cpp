#include "folder_of.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvelin {
namespace {

// The two parts of a path: the folder that the file is made in and the name it is made under.
TEST(FolderOfTest, SplitsAPathIntoItsFolderAndItsOwnName) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"import_cdcat.txt", ".", "import_cdcat.txt"},
      {"/import_cdcat.txt", "/", "import_cdcat.txt"},
      {"discs/import_cdcat.txt", "discs", "import_cdcat.txt"},
      {"/home/u/discs/a.sorv", "/home/u/discs", "a.sorv"},
      {"./a.sorv", ".", "a.sorv"},
      {"discs/", "discs", ""},
      {"/", "/", ""},
      {"", ".", ""},
      {".hidden", ".", ".hidden"},
      {"a b/c\\d.sorv", "a b", "c\\d.sorv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(folderOf(c.path), c.folder);
    EXPECT_EQ(baseNameOf(c.path), c.name);
  }
}

}  // namespace
}  // namespace sorvelin
