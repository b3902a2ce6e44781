#pragma once

#include <QAbstractListModel>
#include <cstddef>
#include <memory>
#include <string_view>

#include "code_page.h"
#include "row_blocks.h"

namespace sorvelin {

// A list of byte strings, shown as row_text.h says: decoded from a code page, long
// rows cut to a bounded prefix, tool tips that show markup as text. Rows are held as
// RowBlocks holds them, a row costing its bytes and two bytes of offset. Appended rows are held
// back and reach the views in batches, one row insertion per batch: when a batch is full, and
// at flush().
class ByteListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // The role whose data is a row's whole text, however long (Qt::DisplayRole gives the text
  // shown, cut as row_text.h says).
  static constexpr int kWholeTextRole = Qt::UserRole;
  // Rows held back before they are inserted on their own.
  static constexpr int kBatchRows = 16384;
  // Size of a block of rows; every row starts at an offset below it.
  static constexpr std::size_t kBlockBytes = RowBlocks::kBlockBytes;

  // Rows decoded from `page` for showing.
  explicit ByteListModel(CodePage page = CodePage::system(), QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Removes every row, held-back ones too, and gives all their memory back, to the system
  // too where the allocator can be asked to.
  void clear();
  // Removes every row as clear() does, but keeps their blocks for rows built with
  // spareBlocks(), until releaseSpareBlocks() or clear(), and the room of their offsets.
  void clearKeepingBlocks();
  // Where rows built for this list take the blocks it kept first; from any thread.
  std::shared_ptr<SpareBlocks> spareBlocks() const { return spare_; }
  // Gives the memory of the blocks kept and not taken back, as clear() does.
  void releaseSpareBlocks();
  // Appends a copy of `bytes` as the last row; it shows once its batch is inserted.
  void append(std::string_view bytes);
  // As append(), but the row is held back until flush(), however many rows are held.
  void appendHeldBack(std::string_view bytes);
  // As appendHeldBack() for each row of `rows`, in order, taking their memory as it is; `rows`
  // is left empty.
  void appendHeldBack(RowBlocks&& rows);
  // Rows held back, not yet inserted.
  int heldBackRows() const { return rows_.rows() - shownRows_; }
  // Inserts the rows held back, if any.
  void flush();

  // Bytes of row `row` (0 to rowCount() - 1), whole.
  std::string_view bytesAt(int row) const { return rows_.bytesAt(row); }
  // Bytes of memory the rows take, with their offsets, the room not yet used and the blocks
  // kept.
  std::size_t heldBytes() const { return rows_.heldBytes() + spare_->heldBytes(); }

 private:
  CodePage page_;
  RowBlocks rows_;  // held-back rows included
  std::shared_ptr<SpareBlocks> spare_ = std::make_shared<SpareBlocks>();
  int shownRows_ = 0;  // rows the views know of
};

}  // namespace sorvelin
