#pragma once

#include <QElapsedTimer>
#include <cstddef>
#include <memory>
#include <string_view>

#include "byte_list_model.h"
#include "result_list.h"
#include "row_blocks.h"
#include "window_calls.h"

namespace sorvelin {

// The result list of a background operation: rows are gathered on the operation's thread and reach
// `rows` on the window's thread in batches, in order, which `rows` takes as they are, copying no
// row; they fill the blocks of the rows that clear() removed first; a batch goes before every call
// the operation makes after it (WindowCalls::setBeforeEachCall) and at flush(), and is shown then.
// Meanwhile the rows are shown every kShowInterval at most, and only once the rows held back are a
// good share of those shown, because each showing lays out every row of the list anew.
class ForwardedResultList : public ResultList {
 public:
  // Rows and bytes a batch holds at most, so that the window takes the rows in few steps
  // and the operation holds little back.
  static constexpr std::size_t kBatchRows = ByteListModel::kBatchRows;
  static constexpr std::size_t kBatchBytes = 1024 * 1024;
  static constexpr int kShowInterval = 250;  // milliseconds

  // On the window's thread; `rows` outlives `calls`' window, or calls is abandoned first.
  ForwardedResultList(ByteListModel& rows, WindowCalls& calls);

  // On the operation's thread.
  void clear() override;
  void append(std::string_view line) override;
  // Passes on the rows gathered so far, to be shown at once.
  void flush() { pass(true); }
  // As flush(), once the operation is done: then the blocks of the rows cleared that the new
  // rows did not take are freed.
  void finish();

 private:
  // What the window's thread knows of the rows it has shown.
  struct Shown {
    QElapsedTimer sinceShown;  // since rows were last shown
  };

  // Passes on the rows gathered so far, to be shown at once when `now`, else once they are
  // due (see rowsAreDue()).
  void pass(bool now);

  ByteListModel& rows_;
  WindowCalls& calls_;
  const std::shared_ptr<SpareBlocks> spare_;  // rows_' spare blocks
  RowBlocks batch_;
  std::shared_ptr<Shown> shown_;
};

}  // namespace sorvelin
