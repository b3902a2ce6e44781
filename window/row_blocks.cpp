#include "row_blocks.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <utility>

namespace sorvelin {

namespace {

// Makes room in `list` for `more` elements, growing it as push_back() would, by half at least,
// so that taking many small lists one after the other copies it a few times only.
template <class List>
void reserveMore(List& list, std::size_t more) {
  const std::size_t needed = list.size() + more;
  if (needed > list.capacity()) list.reserve(std::max(needed, list.capacity() * 2));
}

}  // namespace

static_assert(RowBlocks::kBlockBytes - 1 <= std::numeric_limits<std::uint16_t>::max(),
              "a row's offset in its block must fit its type");

void RowBlocks::append(std::string_view bytes) {
  makeRoomFor(bytes.size());
  Block& block = blocks_.back();
  if (!bytes.empty()) std::memcpy(block.bytes.get() + block.size, bytes.data(), bytes.size());
  begins_.push_back(std::uint16_t(block.size));
  block.size += bytes.size();
  bytes_ += bytes.size();
}

void RowBlocks::append(RowBlocks&& rows) {
  if (rows.begins_.empty()) return;
  // Room first, so that nothing after it throws.
  reserveMore(blocks_, rows.blocks_.size());
  reserveMore(begins_, rows.begins_.size());
  // Rows appended later go into the last block taken, so this one is done.
  if (!blocks_.empty()) closeLastBlock();
  const int firstRow = int(begins_.size());
  for (Block& block : rows.blocks_) {
    block.firstRow += firstRow;
    blocks_.push_back(std::move(block));
  }
  begins_.insert(begins_.end(), rows.begins_.begin(), rows.begins_.end());
  bytes_ += rows.bytes_;
  rows = RowBlocks();
}

void RowBlocks::makeRoomFor(std::size_t rowBytes) {
  if (!blocks_.empty()) {
    const Block& last = blocks_.back();
    if (last.size < kBlockBytes && rowBytes <= last.capacity - last.size) return;
    closeLastBlock();
  }
  Block spare;
  if (spare_ && spare_->take(rowBytes, spare)) {
    spare.size = 0;
    spare.firstRow = int(begins_.size());
    blocks_.push_back(std::move(spare));
    return;
  }
  const std::size_t capacity = std::max(rowBytes, kBlockBytes);
  std::unique_ptr<char, FreeBytes> bytes(static_cast<char*>(std::malloc(capacity)));
  if (!bytes) throw std::bad_alloc();
  blocks_.push_back({std::move(bytes), capacity, 0, int(begins_.size())});
}

void RowBlocks::closeLastBlock() {
  // Given back now rather than when the rows go, so that rows that leave much of a block free
  // cost no more than their bytes. Shrinking by realloc keeps the bytes; should it fail, the
  // block simply stays as large as it was.
  Block& last = blocks_.back();
  if (last.size == last.capacity) return;
  if (void* shrunk = std::realloc(last.bytes.get(), std::max<std::size_t>(last.size, 1))) {
    last.bytes.release();
    last.bytes.reset(static_cast<char*>(shrunk));
    last.capacity = last.size;
  }
}

std::string_view RowBlocks::bytesAt(int row) const {
  const auto next = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                                     [](int r, const Block& block) { return r < block.firstRow; });
  const Block& block = *std::prev(next);
  const int nextBlockRow = next == blocks_.end() ? int(begins_.size()) : next->firstRow;
  const std::size_t begin = begins_[std::size_t(row)];
  const std::size_t end = row + 1 < nextBlockRow ? begins_[std::size_t(row) + 1] : block.size;
  return std::string_view(block.bytes.get() + begin, end - begin);
}

std::size_t RowBlocks::heldBytes() const {
  std::size_t held =
      blocks_.capacity() * sizeof(Block) + begins_.capacity() * sizeof(std::uint16_t);
  for (const Block& block : blocks_) held += block.capacity;
  return held;
}

void SpareBlocks::keep(RowBlocks& rows) {
  std::vector<RowBlocks::Block> given = std::move(rows.blocks_);
  rows.blocks_.clear();
  rows.begins_.clear();
  rows.bytes_ = 0;
  const std::lock_guard<std::mutex> lock(mutex_);
  // Without the room, the blocks are simply freed with `given`.
  try {
    blocks_.reserve(blocks_.size() + given.size());
  } catch (const std::bad_alloc&) {
    return;
  }
  for (RowBlocks::Block& block : given) {
    // A block much smaller would hold few rows; a longer row's is rare, and large.
    if (block.capacity >= RowBlocks::kBlockBytes / 2 && block.capacity <= RowBlocks::kBlockBytes)
      blocks_.push_back(std::move(block));
  }
}

void SpareBlocks::release() {
  std::vector<RowBlocks::Block> freed;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    freed.swap(blocks_);
  }
}

std::size_t SpareBlocks::heldBytes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::size_t held = blocks_.capacity() * sizeof(RowBlocks::Block);
  for (const RowBlocks::Block& block : blocks_) held += block.capacity;
  return held;
}

bool SpareBlocks::take(std::size_t bytes, RowBlocks::Block& block) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (blocks_.empty() || blocks_.back().capacity < bytes) return false;
  block = std::move(blocks_.back());
  blocks_.pop_back();
  return true;
}

}  // namespace sorvelin
