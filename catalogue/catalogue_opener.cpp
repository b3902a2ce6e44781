/*
 * Turns a catalogue name into a byte source, from the working directory or from a map in memory.
 * Both kinds report a failed open as null with errnum set, and a size they cannot tell as 0. The
 * disk kind keeps no state, so one shared object serves every caller.
 */
#include "catalogue_opener.h"

#include <sys/stat.h>

#include <cerrno>

#include "catalogue_reader.h"
#include "file_source.h"
#include "memory_source.h"

namespace sorvelin {
namespace {

class WorkingFolderCatalogues : public CatalogueOpener {
 public:
  std::unique_ptr<ByteSource> open(const std::string& name, int& errnum) override {
    struct stat opened;
    UniqueFd fd = CatalogueReader::open(name, errnum, opened);
    if (!fd) return nullptr;
    return std::make_unique<FileSource>(std::move(fd), opened);
  }
  std::uint64_t sizeOf(const std::string& name) override {
    struct stat st {};
    // stat() follows a link without the owner check in CatalogueReader::open, so a size here does
    // not mean that open() will succeed.
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? std::uint64_t(st.st_size) : 0;
  }
};

}  // namespace

CatalogueOpener& workingFolderCatalogues() {
  static WorkingFolderCatalogues opener;
  return opener;
}

std::unique_ptr<ByteSource> MemoryCatalogues::open(const std::string& name, int& errnum) {
  const auto file = files_.find(name);
  if (file == files_.end()) {
    errnum = ENOENT;
    return nullptr;
  }
  return std::make_unique<MemorySource>(file->second);
}

std::uint64_t MemoryCatalogues::sizeOf(const std::string& name) {
  const auto file = files_.find(name);
  return file == files_.end() ? 0 : file->second.size();
}

}  // namespace sorvelin
