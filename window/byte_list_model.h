#pragma once

#include <QAbstractListModel>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "code_page.h"

namespace sorvelin {

// A list of byte strings, shown as row_text.h says: decoded from a code page, long
// rows cut to a bounded prefix, tool tips that show markup as text. Rows are held whole, back
// to back in blocks of kBlockBytes (a longer row in one of its own), so that a row costs its
// bytes and two bytes of offset, and growing never copies what is held. Appended rows are held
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
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  // Rows decoded from `page` for showing.
  explicit ByteListModel(CodePage page = CodePage::system(), QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Removes every row, held-back ones too, and gives all their memory back.
  void clear();
  // Appends a copy of `bytes` as the last row; it shows once its batch is inserted.
  void append(std::string_view bytes);
  // As append(), but the row is held back until flush(), however many rows are held.
  void appendHeldBack(std::string_view bytes);
  // Rows held back, not yet inserted.
  int heldBackRows() const { return int(begins_.size()) - shownRows_; }
  // Inserts the rows held back, if any.
  void flush();

  // Bytes of row `row` (0 to rowCount() - 1), whole.
  std::string_view bytesAt(int row) const;
  // Bytes of memory the rows take, with their offsets and the room not yet used.
  std::size_t heldBytes() const;

 private:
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

  CodePage page_;
  std::vector<Block> blocks_;
  std::vector<std::uint16_t> begins_;  // each row's offset in its block, held-back rows included
  int shownRows_ = 0;                  // rows the views know of
};

}  // namespace sorvelin
