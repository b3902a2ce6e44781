#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "file_identity.h"

namespace sorvelin {

// Where a catalogue's bytes come from, read front to back: an open file, or bytes in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads up to `size` bytes (> 0) into `into` and moves past them. Returns how many, 0 at the
  // end, or -1 with errno set.
  virtual ssize_t read(char* into, std::size_t size) = 0;
  // Whether readAt() reads: the source is a file, or bytes, that can be read at any offset.
  virtual bool readsAt() const { return false; }
  // Reads up to `size` bytes (> 0) from `offset` on into `into`, from any thread, without
  // moving; where readsAt(). Returns how many, 0 at the end, or -1 with errno set.
  virtual ssize_t readAt(char* /*into*/, std::size_t /*size*/, std::uint64_t /*offset*/) const {
    errno = ESPIPE;
    return -1;
  }
  // The offset, from the source's start, of the first byte read() gives.
  virtual std::uint64_t startOffset() const { return 0; }
  // Whether size() tells how far the source reaches: a regular file that was not empty when
  // opened (files of /proc say they are empty and still give bytes).
  virtual bool sized() const = 0;
  // Sets `bytes` to how many bytes the source holds now. Returns false, with errno set, when
  // it cannot tell.
  virtual bool size(std::uint64_t& bytes) const = 0;
  // As size(), for the size the source had when it was opened; by default asks now.
  virtual bool sizeAtOpen(std::uint64_t& bytes) const { return size(bytes); }
  // The file read, where the source is one.
  virtual std::optional<FileIdentity> file() const { return std::nullopt; }
};

}  // namespace sorvelin
