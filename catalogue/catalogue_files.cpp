#include "catalogue_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Where an entry's key and name lie in the listing's two byte stores, and the key's first
// bytes after those all keys share: sorting these moves 32 bytes an entry and mostly compares
// two words, and a folder of many thousand names costs few allocations.
struct Entry {
  std::array<std::uint64_t, 2> lead;  // big-endian, zero-padded past the key's end
  std::uint32_t keyBegin;
  std::uint32_t keySize;
  std::uint32_t nameBegin;
  std::uint32_t nameSize;
};

std::string_view viewOf(const std::string& bytes, std::uint32_t begin, std::uint32_t size) {
  return std::string_view(bytes).substr(begin, size);
}

// Sets each entry's lead from its key's bytes after the prefix every key shares.
void setLeads(std::vector<Entry>& entries, const std::string& keys) {
  if (entries.empty()) return;
  const std::string_view first = viewOf(keys, entries[0].keyBegin, entries[0].keySize);
  std::size_t shared = first.size();
  for (const Entry& entry : entries) {
    const std::string_view key = viewOf(keys, entry.keyBegin, entry.keySize);
    shared = std::min(shared, key.size());
    shared = std::size_t(std::mismatch(first.begin(), first.begin() + shared, key.begin()).first -
                         first.begin());
  }
  for (Entry& entry : entries) {
    const std::string_view rest = viewOf(keys, entry.keyBegin, entry.keySize).substr(shared);
    entry.lead = {0, 0};
    for (std::size_t i = 0; i < 16; ++i) {
      std::uint64_t& word = entry.lead[i / 8];
      word = word << 8 | (i < rest.size() ? std::uint8_t(rest[i]) : 0);
    }
  }
}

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
  std::string keys;
  std::string names;
  std::string name;
  for (;;) {
    // readdir() leaves errno as it was at the end of the folder and sets it on a failure.
    errno = 0;
    const dirent* const entry = readEntry(dir);
    if (!entry) {
      folder.errnum = errno;
      break;
    }
    if (!isCatalogueFileName(entry->d_name) || !isRegularFile(dirFd, *entry)) continue;
    name.assign(entry->d_name);
    const std::string nameKey = key(name);
    // Past 4 GiB of names the offsets would wrap: such a folder is not listed.
    if (keys.size() + nameKey.size() > UINT32_MAX || names.size() + name.size() > UINT32_MAX) {
      folder.errnum = ENOMEM;
      break;
    }
    entries.push_back({{0, 0},
                       std::uint32_t(keys.size()),
                       std::uint32_t(nameKey.size()),
                       std::uint32_t(names.size()),
                       std::uint32_t(name.size())});
    keys += nameKey;
    names += name;
  }
  ::closedir(dir);
  if (folder.errnum != 0) return folder;

  setLeads(entries, keys);
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    // A lead that differs orders the keys as their bytes do; equal ones need the whole keys.
    if (a.lead != b.lead) return a.lead < b.lead;
    const int byKey =
        viewOf(keys, a.keyBegin, a.keySize).compare(viewOf(keys, b.keyBegin, b.keySize));
    if (byKey != 0) return byKey < 0;
    return viewOf(names, a.nameBegin, a.nameSize) < viewOf(names, b.nameBegin, b.nameSize);
  });
  folder.names.reserve(entries.size());
  for (const Entry& entry : entries)
    folder.names.emplace_back(viewOf(names, entry.nameBegin, entry.nameSize));
  return folder;
}

}  // namespace sorvelin
