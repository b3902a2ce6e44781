#include "forwarded_result_list.h"

#include <memory>
#include <utility>

namespace sorvelin {

ForwardedResultList::ForwardedResultList(ByteListModel& rows, WindowCalls& calls)
    : rows_(rows), calls_(calls), output_(rows.outputFile()) {}

void ForwardedResultList::clear() {
  batch_ = Batch();
  calls_.post([&rows = rows_] { rows.clear(); });
}

void ForwardedResultList::append(std::string_view line) {
  batch_.bytes.append(line);
  batch_.ends.push_back(batch_.bytes.size());
  if (batch_.ends.size() >= kBatchRows || batch_.bytes.size() >= kBatchBytes) flush();
}

void ForwardedResultList::flush() {
  if (batch_.ends.empty()) return;
  auto batch = std::make_shared<Batch>(std::exchange(batch_, Batch()));
  calls_.post([&rows = rows_, batch] {
    std::size_t begin = 0;
    for (const std::size_t end : batch->ends) {
      rows.append(std::string_view(batch->bytes).substr(begin, end - begin));
      begin = end;
    }
    rows.flush();
  });
}

}  // namespace sorvelin
