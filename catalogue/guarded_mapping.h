#pragma once

#include <cstddef>
#include <cstdint>

namespace sorvelin {

// A read-only mapping of part of a file. Should the file be shortened while it is mapped,
// reading past its new end would kill the process with SIGBUS; here those pages read as zero
// bytes instead, and damaged() says so. The first mapping installs a SIGBUS handler that
// leaves faults outside these mappings to the handling there was before. Move-only.
class GuardedMapping {
 public:
  GuardedMapping() = default;
  GuardedMapping(const GuardedMapping&) = delete;
  GuardedMapping& operator=(const GuardedMapping&) = delete;
  ~GuardedMapping();

  // Maps bytes [offset, offset + length) of `fd` in place of what was mapped before; `offset`
  // need not be page aligned, `length` > 0. Fails, setting `errnum`, leaving nothing mapped.
  bool map(int fd, std::uint64_t offset, std::size_t length, int& errnum);
  void unmap();

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  // True once reading met a part of the file that was gone.
  bool damaged() const;

 private:
  char* base_ = nullptr;  // page aligned start of the mapping
  std::size_t length_ = 0;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  int slot_ = -1;  // this mapping's entry among those the SIGBUS handler knows
};

}  // namespace sorvelin
