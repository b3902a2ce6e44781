#include "forwarded_result_list.h"

#include <memory>
#include <utility>

namespace sorvelin {

ForwardedResultList::ForwardedResultList(ByteListModel& rows, WindowCalls& calls)
    : rows_(rows), calls_(calls), shown_(std::make_shared<Shown>()) {
  shown_->sinceShown.start();
}

void ForwardedResultList::clear() {
  batch_ = Batch();
  calls_.post([&rows = rows_] { rows.clear(); });
}

void ForwardedResultList::append(std::string_view line) {
  batch_.bytes.append(line);
  batch_.ends.push_back(batch_.bytes.size());
  if (batch_.ends.size() >= kBatchRows || batch_.bytes.size() >= kBatchBytes) pass(false);
}

void ForwardedResultList::pass(bool now) {
  if (batch_.ends.empty()) {
    if (now) calls_.post([&rows = rows_] { rows.flush(); });
    return;
  }
  auto batch = std::make_shared<Batch>(std::exchange(batch_, Batch()));
  calls_.post([&rows = rows_, batch, shown = shown_, now] {
    std::size_t begin = 0;
    for (const std::size_t end : batch->ends) {
      rows.appendHeldBack(std::string_view(batch->bytes).substr(begin, end - begin));
      begin = end;
    }
    const bool due =
        shown->sinceShown.elapsed() >= kShowInterval && rows.heldBackRows() >= rows.rowCount() / 4;
    if (now || due) {
      rows.flush();
      shown->sinceShown.restart();
    }
  });
}

}  // namespace sorvelin
