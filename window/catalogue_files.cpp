/*
 * Scans a folder once and returns the sorted bare names of its catalogue files. The test on the
 * name runs before the one on the type, which may cost a system call. Sort keys are decoded text,
 * while the names returned stay the raw bytes.
 */
#include "catalogue_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QString>
#include <algorithm>
#include <cstring>
#include <string_view>

namespace sorvelin {
namespace {

constexpr std::string_view kSuffix = ".sorv";

bool isRegularFile(int dirFd, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  // A link, or a file system that does not tell the type: ask for the type of the target.
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat st;
  // Flags of 0 follow a link, so one that dangles or leads to a directory is left out.
  return ::fstatat(dirFd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

struct Entry {
  QString key;  // the name decoded and case-folded
  std::string name;
};

}  // namespace

bool isCatalogueFileName(const std::string& name) {
  // The length test refuses a bare suffix and keeps the subtraction below from wrapping around.
  if (name.size() <= kSuffix.size() || name.front() == '.') return false;
  const std::string_view tail = std::string_view(name).substr(name.size() - kSuffix.size());
  return std::equal(tail.begin(), tail.end(), kSuffix.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
  });
}

std::vector<std::string> listCatalogueFiles(const char* directory) {
  std::vector<Entry> entries;
  if (DIR* dir = ::opendir(directory)) {
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
      std::string name(entry->d_name);
      if (!isCatalogueFileName(name) || !isRegularFile(dirFd, *entry)) continue;
      QString key = QString::fromLocal8Bit(name.data(), qsizetype(name.size())).toCaseFolded();
      entries.push_back({std::move(key), std::move(name)});
    }
    ::closedir(dir);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    // Equal keys fall back to the bytes, so the order does not depend on readdir(): "b.sorv",
    // "B.sorv", "a.sorv" come out as "a.sorv", "B.sorv", "b.sorv".
    if (const int byKey = a.key.compare(b.key); byKey != 0) return byKey < 0;
    return a.name < b.name;
  });

  std::vector<std::string> names;
  names.reserve(entries.size());
  for (Entry& entry : entries) names.push_back(std::move(entry.name));
  return names;
}

}  // namespace sorvelin
