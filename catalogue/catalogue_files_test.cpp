#include "catalogue_files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace sorvelin {
namespace {

using testing::TempWorkingDir;
using testing::writeFile;
using Names = std::vector<std::string>;

// The name with ASCII letters folded to lower case: an order without regard to case that
// needs no locale.
std::string asciiFoldedKey(const std::string& name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return key;
}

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

  // "A.sorv" and "a.sorv" have the same key, so their bytes decide. The dangling link leaves
  // errno set before the folder's end, which is no failure.
  const CatalogueFolder listed = listCatalogueFiles(".", asciiFoldedKey);
  EXPECT_EQ(listed.errnum, 0);
  EXPECT_EQ(listed.names, (Names{"A.sorv", "a.sorv", "b.sorv", "c.SORV", "D.Sorv", "link.sorv"}));
  // The key alone orders the names: here, from the last byte of the name before the suffix.
  const CatalogueNameKey byLastLetter = [](const std::string& name) {
    return std::string(1, name[name.size() - 6]);
  };
  EXPECT_EQ(listCatalogueFiles(".", byLastLetter).names,
            (Names{"A.sorv", "D.Sorv", "a.sorv", "b.sorv", "c.SORV", "link.sorv"}));
}

// Keys that share long beginnings, differ only past their first sixteen bytes, end inside
// another key, hold bytes of 0 and above 127, or are equal for different names: the list is
// the order of a plain sort of (key, name).
TEST(ListCatalogueFiles, OrdersKeysWithLongSharedBeginningsAsAPlainSort) {
  TempWorkingDir dir;
  Names names;
  for (const char* stem : {"c", "c0", "c00", "c000000000000000000001", "c000000000000000000002",
                           "c0000000000000000000010", "c00000000000000000000", "c0000000z",
                           "C0000000Z", "c0000000\xe9",
                           "c0000000\xe9"
                           "a",
                           "c0000000\x7f", "cz"}) {
    names.push_back(std::string(stem) + ".sorv");
    writeFile(names.back(), "x\r\n");
  }
  // Each byte after a zero byte, as a UTF-16 key of ASCII has it, and case folded.
  const CatalogueNameKey wideFolded = [](const std::string& name) {
    std::string key;
    for (const char c : asciiFoldedKey(name)) key += {'\0', c};
    return key;
  };
  for (const CatalogueNameKey& key : {wideFolded, CatalogueNameKey(asciiFoldedKey)}) {
    Names expected = names;
    std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
      return std::make_pair(key(a), a) < std::make_pair(key(b), b);
    });
    EXPECT_EQ(listCatalogueFiles(".", key).names, expected);
  }
}

// A folder that cannot be opened or read to its end gives the reason and no names at all: a
// part of the list would pass for the whole.
TEST(ListCatalogueFiles, FolderThatCannotBeReadGivesItsErrorAndNoNames) {
  TempWorkingDir dir;
  for (const char* name : {"a.sorv", "b.sorv", "c.sorv", "d.sorv"}) writeFile(name, "x\r\n");
  struct Case {
    const char* what;
    const char* folder;
    int entriesBeforeFailure;  // -1: the folder's entries are read to their end
    int errnum;
  };
  const Case cases[] = {
      {"a folder that is not there", "/nonexistent/directory", -1, ENOENT},
      {"a read that fails at once", ".", 0, EIO},
      {"a read that fails after catalogue files were read", ".", 4, EIO},
      {"a read that fails with another reason", ".", 2, EOVERFLOW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int read = 0;
    const ReadFolderEntry failing = [&](DIR* folder) -> const dirent* {
      if (c.entriesBeforeFailure >= 0 && read++ == c.entriesBeforeFailure) {
        errno = c.errnum;
        return nullptr;
      }
      return ::readdir(folder);
    };
    const CatalogueFolder listed = listCatalogueFiles(c.folder, asciiFoldedKey, failing);
    EXPECT_EQ(listed.errnum, c.errnum);
    EXPECT_TRUE(listed.names.empty());
  }
}

}  // namespace
}  // namespace sorvelin
