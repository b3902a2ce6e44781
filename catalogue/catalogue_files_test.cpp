#include "catalogue_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "temp_dir.h"

namespace sorvelin {
namespace {

using testing::TempWorkingDir;
using testing::writeFile;
using Names = std::vector<std::string>;

TEST(ListCatalogueFiles, ListsRegularSorvFilesInKeyOrder) {
  TempWorkingDir dir;
  for (const char* name : {"b.sorv", "a.sorv", "A.sorv", "c.SORV", "D.Sorv", ".hidden.sorv",
                           "notes.txt", "x.sorv.bak", ".sorv", "sorv", "target.data"})
    writeFile(name, "x\r\n");
  ASSERT_EQ(::mkdir("directory.sorv", 0755), 0);
  ASSERT_EQ(::mkfifo("fifo.sorv", 0644), 0);
  ASSERT_EQ(::symlink("target.data", "link.sorv"), 0);
  ASSERT_EQ(::symlink("missing.data", "dangling.sorv"), 0);
  ASSERT_EQ(::symlink("directory.sorv", "dirlink.sorv"), 0);

  // "A.sorv" and "a.sorv" have the same key, so their bytes decide.
  EXPECT_EQ(listCatalogueFiles(".", asciiFoldedKey),
            (Names{"A.sorv", "a.sorv", "b.sorv", "c.SORV", "D.Sorv", "link.sorv"}));
  // The key alone orders the names: here, from the last byte of the name before the suffix.
  const CatalogueNameKey byLastLetter = [](const std::string& name) {
    return std::string(1, name[name.size() - 6]);
  };
  EXPECT_EQ(listCatalogueFiles(".", byLastLetter),
            (Names{"A.sorv", "D.Sorv", "a.sorv", "b.sorv", "c.SORV", "link.sorv"}));
}

TEST(ListCatalogueFiles, UnreadableDirectoryGivesAnEmptyList) {
  EXPECT_TRUE(listCatalogueFiles("/nonexistent/directory", asciiFoldedKey).empty());
}

}  // namespace
}  // namespace sorvelin
