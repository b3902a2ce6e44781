#pragma once

#include <sys/stat.h>

#include "byte_source.h"
#include "unique_fd.h"

namespace sorvelin {

// The bytes of an open file, from where it is positioned, with read().
class FileSource : public ByteSource {
 public:
  // Takes ownership of `fd`; an invalid one fails at the first read.
  explicit FileSource(UniqueFd fd);
  // Takes ownership of `fd`, which this program has just opened at its start and whose
  // fstat() is `opened`: nothing about it is asked again.
  FileSource(UniqueFd fd, const struct stat& opened);

  ssize_t read(char* into, std::size_t size) override;
  bool readsAt() const override { return sized_; }
  ssize_t readAt(char* into, std::size_t size, std::uint64_t offset) const override;
  std::uint64_t startOffset() const override { return startOffset_; }
  bool sized() const override { return sized_; }
  bool size(std::uint64_t& bytes) const override;
  bool sizeAtOpen(std::uint64_t& bytes) const override;
  std::optional<FileIdentity> file() const override { return file_; }

 private:
  UniqueFd fd_;
  std::uint64_t startOffset_ = 0;
  bool sized_ = false;
  std::optional<FileIdentity> file_;
  std::optional<std::uint64_t> sizeAtOpen_;  // where the open's fstat() was given
};

}  // namespace sorvelin
