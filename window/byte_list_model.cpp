#include "byte_list_model.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "row_text.h"

namespace sorvelin {

static_assert(ByteListModel::kBlockBytes - 1 <= std::numeric_limits<std::uint16_t>::max(),
              "a row's offset in its block must fit its type");

ByteListModel::ByteListModel(CodePage page, QObject* parent)
    : QAbstractListModel(parent), page_(std::move(page)) {}

int ByteListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shownRows_;
}

QVariant ByteListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shownRows_) return {};
  if (role == Qt::DisplayRole) return shownRowText(bytesAt(index.row()), page_);
  if (role == Qt::ToolTipRole) return rowToolTip(bytesAt(index.row()), page_);
  if (role == kWholeTextRole) return page_.decode(bytesAt(index.row()));
  return {};
}

void ByteListModel::clear() {
  beginResetModel();
  std::vector<Block>().swap(blocks_);
  std::vector<std::uint16_t>().swap(begins_);
  shownRows_ = 0;
  endResetModel();
}

void ByteListModel::append(std::string_view bytes) {
  appendHeldBack(bytes);
  if (heldBackRows() >= kBatchRows) flush();
}

void ByteListModel::appendHeldBack(std::string_view bytes) {
  makeRoomFor(bytes.size());
  Block& block = blocks_.back();
  if (!bytes.empty()) std::memcpy(block.bytes.get() + block.size, bytes.data(), bytes.size());
  begins_.push_back(std::uint16_t(block.size));
  block.size += bytes.size();
}

void ByteListModel::makeRoomFor(std::size_t rowBytes) {
  if (!blocks_.empty()) {
    Block& last = blocks_.back();
    if (last.size < kBlockBytes && rowBytes <= last.capacity - last.size) return;
    // The block is done: give its unused end back now rather than at clear(), so that rows
    // that leave much of a block free cost no more than their bytes. Shrinking by realloc
    // keeps the bytes; should it fail, the block simply stays as large as it was.
    if (last.size < last.capacity) {
      if (void* shrunk = std::realloc(last.bytes.get(), std::max<std::size_t>(last.size, 1))) {
        last.bytes.release();
        last.bytes.reset(static_cast<char*>(shrunk));
        last.capacity = last.size;
      }
    }
  }
  const std::size_t capacity = std::max(rowBytes, kBlockBytes);
  std::unique_ptr<char, FreeBytes> bytes(static_cast<char*>(std::malloc(capacity)));
  if (!bytes) throw std::bad_alloc();
  blocks_.push_back({std::move(bytes), capacity, 0, int(begins_.size())});
}

void ByteListModel::flush() {
  const int rows = int(begins_.size());
  if (rows == shownRows_) return;
  beginInsertRows(QModelIndex(), shownRows_, rows - 1);
  shownRows_ = rows;
  endInsertRows();
}

std::string_view ByteListModel::bytesAt(int row) const {
  const auto next = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                                     [](int r, const Block& block) { return r < block.firstRow; });
  const Block& block = *(next - 1);
  const int nextBlockRow = next == blocks_.end() ? int(begins_.size()) : next->firstRow;
  const std::size_t begin = begins_[std::size_t(row)];
  const std::size_t end = row + 1 < nextBlockRow ? begins_[std::size_t(row) + 1] : block.size;
  return std::string_view(block.bytes.get() + begin, end - begin);
}

std::size_t ByteListModel::heldBytes() const {
  std::size_t held =
      blocks_.capacity() * sizeof(Block) + begins_.capacity() * sizeof(std::uint16_t);
  for (const Block& block : blocks_) held += block.capacity;
  return held;
}

}  // namespace sorvelin
