/*
 * Gathers rows into a batch and posts it to the window's model when it is full or flushed; the
 * window's thread decides when held back rows are shown.
 */
#include "forwarded_result_list.h"

#include <memory>
#include <utility>

namespace sorvelin {

ForwardedResultList::ForwardedResultList(ByteListModel& rows, WindowCalls& calls)
    : rows_(rows),
      calls_(calls),
      spare_(rows.spareBlocks()),
      batch_(spare_),
      shown_(std::make_shared<Shown>()) {
  shown_->sinceShown.start();
}

void ForwardedResultList::clear() {
  // Rows not yet passed on belong to the cleared list, so they are dropped here without a post.
  batch_ = RowBlocks(spare_);
  calls_.post([&rows = rows_] { rows.clearKeepingBlocks(); });
}

void ForwardedResultList::finish() {
  pass(true);
  calls_.post([&rows = rows_] { rows.releaseSpareBlocks(); });
}

void ForwardedResultList::append(std::string_view line) {
  batch_.append(line);
  if (std::size_t(batch_.rows()) >= kBatchRows || batch_.bytes() >= kBatchBytes) pass(false);
}

void ForwardedResultList::pass(bool now) {
  if (batch_.rows() == 0) {
    // Earlier batches may still be held back in the model, so an empty batch must flush too.
    if (now) calls_.post([&rows = rows_] { rows.flush(); });
    return;
  }
  auto batch = std::make_shared<RowBlocks>(std::exchange(batch_, RowBlocks(spare_)));
  calls_.post([&rows = rows_, batch, shown = shown_, now] {
    rows.appendHeldBack(std::move(*batch));
    // With a rowCount() of 10000, 2500 rows must be held back and 250 milliseconds gone.
    const bool due =
        shown->sinceShown.elapsed() >= kShowInterval && rows.heldBackRows() >= rows.rowCount() / 4;
    if (now || due) {
      rows.flush();
      shown->sinceShown.restart();
    }
  });
}

}  // namespace sorvelin
