#pragma once

#include <QAbstractListModel>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "result_list.h"

namespace sorvelin {

// A list of byte strings, shown (and as tool tips) decoded from the system's code page; bytes
// that do not decode become replacement characters. All rows live in one contiguous buffer, so a
// row costs its bytes and one offset. Appended rows are held back and reach the views in batches,
// one row insertion per batch: when a batch is full, and at flush().
class ByteListModel : public QAbstractListModel, public ResultList {
  Q_OBJECT

 public:
  // Rows held back before they are inserted on their own.
  static constexpr int kBatchRows = 16384;

  explicit ByteListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Removes every row, held-back ones too, and gives the buffer back.
  void clear() override;
  // Appends a copy of `bytes` as the last row; it shows once its batch is inserted.
  void append(std::string_view bytes) override;
  // Inserts the rows held back, if any.
  void flush();

  // Bytes of row `row` (0 to rowCount() - 1).
  std::string_view bytesAt(int row) const;

 private:
  std::string bytes_;              // every row, back to back
  std::vector<std::size_t> ends_;  // end of each row in bytes_, held-back rows included
  int shownRows_ = 0;              // rows the views know of
};

}  // namespace sorvelin
