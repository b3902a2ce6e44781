#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "byte_source.h"

namespace sorvelin {

// Opens the catalogue files a walk reads, by the names its list gives.
class CatalogueOpener {
 public:
  virtual ~CatalogueOpener() = default;

  // The bytes of the catalogue file `name`. Returns null and sets `errnum` when it cannot be
  // opened or is not a regular file.
  virtual std::unique_ptr<ByteSource> open(const std::string& name, int& errnum) = 0;
  // How many bytes the catalogue file `name` holds now, without opening it; 0 when it cannot
  // tell. Only progress is measured with it.
  virtual std::uint64_t sizeOf(const std::string& name) = 0;
};

// The catalogue files of the working directory, opened as CatalogueReader::open opens them.
CatalogueOpener& workingFolderCatalogues();

// Catalogue files held in memory, by name; a name not held is a missing file.
class MemoryCatalogues : public CatalogueOpener {
 public:
  explicit MemoryCatalogues(std::map<std::string, std::string> files) : files_(std::move(files)) {}

  std::unique_ptr<ByteSource> open(const std::string& name, int& errnum) override;
  std::uint64_t sizeOf(const std::string& name) override;

 private:
  std::map<std::string, std::string> files_;
};

}  // namespace sorvelin
