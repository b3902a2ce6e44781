#include "catalogue_opener.h"

#include <cerrno>

#include "catalogue_reader.h"
#include "file_source.h"
#include "memory_source.h"

namespace sorvelin {
namespace {

class WorkingFolderCatalogues : public CatalogueOpener {
 public:
  std::unique_ptr<ByteSource> open(const std::string& name, int& errnum) override {
    UniqueFd fd = CatalogueReader::open(name, errnum);
    if (!fd) return nullptr;
    return std::make_unique<FileSource>(std::move(fd));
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

}  // namespace sorvelin
