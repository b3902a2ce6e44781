#include "byte_list_model.h"

#include <utility>

#include "row_text.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sorvelin {
namespace {

// Freed memory amid memory still used stays resident, free() giving back only the heap's top,
// and the rows' blocks were taken among the buffers of the operation that found them.
// malloc_trim() gives back the whole pages of every free chunk, in every arena.
void giveFreedPagesBack() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace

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
  rows_ = RowBlocks();
  shownRows_ = 0;
  endResetModel();
  releaseSpareBlocks();
}

void ByteListModel::clearKeepingBlocks() {
  beginResetModel();
  spare_->keep(rows_);
  shownRows_ = 0;
  endResetModel();
}

void ByteListModel::releaseSpareBlocks() {
  spare_->release();
  giveFreedPagesBack();
}

void ByteListModel::append(std::string_view bytes) {
  appendHeldBack(bytes);
  if (heldBackRows() >= kBatchRows) flush();
}

void ByteListModel::appendHeldBack(std::string_view bytes) { rows_.append(bytes); }

void ByteListModel::appendHeldBack(RowBlocks&& rows) { rows_.append(std::move(rows)); }

void ByteListModel::flush() {
  const int rows = rows_.rows();
  if (rows == shownRows_) return;
  beginInsertRows(QModelIndex(), shownRows_, rows - 1);
  shownRows_ = rows;
  endInsertRows();
}

}  // namespace sorvelin
