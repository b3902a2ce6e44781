#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace sorvelin {

class SpareBlocks;

// Byte strings held whole, back to back in blocks of kBlockBytes (a longer one in one of its
// own), so that a row costs its bytes and two bytes of offset, and growing never copies what is
// held. Rows built on one thread may be handed whole to another's with append(RowBlocks&&),
// which takes their blocks as they are, copying no row. Given SpareBlocks, new rows fill the
// blocks kept there before new memory is taken.
class RowBlocks {
 public:
  // Size of a block of rows; every row starts at an offset below it.
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  RowBlocks() = default;
  explicit RowBlocks(std::shared_ptr<SpareBlocks> spare) : spare_(std::move(spare)) {}
  RowBlocks(RowBlocks&&) noexcept = default;
  RowBlocks& operator=(RowBlocks&&) noexcept = default;

  // Rows held.
  int rows() const { return int(begins_.size()); }
  // Bytes of all the rows held, without offsets or room.
  std::size_t bytes() const { return bytes_; }
  // Appends a copy of `bytes` as the last row.
  void append(std::string_view bytes);
  // Appends the rows of `rows`, in order, taking their blocks; `rows` is left empty.
  void append(RowBlocks&& rows);
  // Bytes of row `row` (0 to rows() - 1), whole.
  std::string_view bytesAt(int row) const;
  // Bytes of memory the rows take, with their offsets and the room not yet used.
  std::size_t heldBytes() const;

 private:
  friend class SpareBlocks;
  struct FreeBytes {
    void operator()(char* bytes) const { std::free(bytes); }
  };
  // Rows firstRow onwards, up to the next block's firstRow, in bytes[0, size).
  struct Block {
    std::unique_ptr<char, FreeBytes> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;
    int firstRow = 0;
  };

  // Makes the last block one that `rowBytes` more bytes fit into, starting below kBlockBytes.
  void makeRoomFor(std::size_t rowBytes);
  // Gives the unused end of the last block back; no row goes into it any more.
  void closeLastBlock();

  std::vector<Block> blocks_;
  std::vector<std::uint16_t> begins_;  // each row's offset in its block
  std::size_t bytes_ = 0;
  std::shared_ptr<SpareBlocks> spare_;  // where new blocks come from first, if not null
};

// Blocks of rows given up, for later rows to fill in place of new memory, so that the rows of
// one search take the memory of the last one's, resident already, wherever they are built.
// Used from any thread.
class SpareBlocks {
 public:
  // Keeps the blocks of `rows` of about a block's size, frees the others; `rows` is left
  // empty, with the room of its offsets kept for the rows that come next. Throws nothing.
  void keep(RowBlocks& rows);
  // Frees every block kept.
  void release();
  // Bytes of the blocks kept.
  std::size_t heldBytes() const;

 private:
  friend class RowBlocks;
  // Moves a block kept that holds at least `bytes` into `block`; false if there is none.
  bool take(std::size_t bytes, RowBlocks::Block& block);

  mutable std::mutex mutex_;
  std::vector<RowBlocks::Block> blocks_;
};

}  // namespace sorvelin
