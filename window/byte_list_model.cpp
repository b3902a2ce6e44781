#include "byte_list_model.h"

#include <QString>

namespace sorvelin {

ByteListModel::ByteListModel(QObject* parent) : QAbstractListModel(parent) {}

int ByteListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shownRows_;
}

QVariant ByteListModel::data(const QModelIndex& index, int role) const {
  // The tool tip shows a row whole where the view has to cut it off.
  if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() ||
      index.row() >= shownRows_)
    return {};
  const std::string_view row = bytesAt(index.row());
  return QString::fromLocal8Bit(row.data(), qsizetype(row.size()));
}

void ByteListModel::clear() {
  beginResetModel();
  std::string().swap(bytes_);
  std::vector<std::size_t>().swap(ends_);
  shownRows_ = 0;
  endResetModel();
}

void ByteListModel::append(std::string_view bytes) {
  bytes_.append(bytes);
  ends_.push_back(bytes_.size());
  if (ends_.size() - std::size_t(shownRows_) >= std::size_t(kBatchRows)) flush();
}

void ByteListModel::flush() {
  const int rows = int(ends_.size());
  if (rows == shownRows_) return;
  beginInsertRows(QModelIndex(), shownRows_, rows - 1);
  shownRows_ = rows;
  endInsertRows();
}

std::string_view ByteListModel::bytesAt(int row) const {
  const std::size_t begin = row == 0 ? 0 : ends_[std::size_t(row) - 1];
  return std::string_view(bytes_).substr(begin, ends_[std::size_t(row)] - begin);
}

}  // namespace sorvelin
