#include "catalogue_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace sorvelin {
namespace {

constexpr std::string_view kSuffix = ".sorv";

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool isCatalogueFileName(std::string_view name) {
  if (name.size() <= kSuffix.size() || name.front() == '.') return false;
  const std::string_view tail = name.substr(name.size() - kSuffix.size());
  return std::equal(tail.begin(), tail.end(), kSuffix.begin(),
                    [](char a, char b) { return asciiLower(a) == b; });
}

bool isRegularFile(int dirFd, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  // A link, or a file system that does not tell the type: ask for the type of the target.
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat st;
  return ::fstatat(dirFd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

struct Entry {
  std::string key;
  std::string name;
};

}  // namespace

CatalogueFolder listCatalogueFiles(const char* directory, const CatalogueNameKey& key,
                                   const ReadFolderEntry& readEntry) {
  CatalogueFolder folder;
  DIR* const dir = ::opendir(directory);
  if (!dir) {
    folder.errnum = errno;
    return folder;
  }
  const int dirFd = ::dirfd(dir);
  std::vector<Entry> entries;
  for (;;) {
    // readdir() leaves errno as it was at the end of the folder and sets it on a failure.
    errno = 0;
    const dirent* const entry = readEntry(dir);
    if (!entry) {
      folder.errnum = errno;
      break;
    }
    std::string name(entry->d_name);
    if (!isCatalogueFileName(name) || !isRegularFile(dirFd, *entry)) continue;
    std::string nameKey = key(name);
    entries.push_back({std::move(nameKey), std::move(name)});
  }
  ::closedir(dir);
  if (folder.errnum != 0) return folder;

  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int byKey = a.key.compare(b.key);
    return byKey != 0 ? byKey < 0 : a.name < b.name;
  });
  folder.names.reserve(entries.size());
  for (Entry& entry : entries) folder.names.push_back(std::move(entry.name));
  return folder;
}

}  // namespace sorvelin
