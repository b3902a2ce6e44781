#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "result_list.h"

namespace sorvelin {

// The lines a search worker found in one run or span, kept for the calling thread to append.
class FoundLines {
 public:
  // Lines at least this long are not copied when they may be referred to.
  static constexpr std::size_t kReferredSize = 64 * 1024;
  // Keeps the memory for the next lines: the pipeline hands out the run freed last first, so
  // the few runs that hold much memory are the ones used again.
  void clear() {
    copied_.clear();
    rows_.clear();
  }
  // Keeps `line`; a long one where it stands when `mayRefer`, its bytes then to outlive this.
  void keep(std::string_view line, bool mayRefer) {
    if (mayRefer && line.size() >= kReferredSize) {
      rows_.push_back({line.data(), 0, line.size()});
      return;
    }
    rows_.push_back({nullptr, copied_.size(), line.size()});
    copied_.append(line);
  }
  std::size_t size() const { return rows_.size(); }
  // The memory the lines kept take here (not that of lines referred to).
  std::size_t heldBytes() const { return copied_.capacity() + rows_.capacity() * sizeof(Row); }
  // Whether a line kept is referred to where it stands.
  bool refers() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.referred; });
  }
  // Appends the lines kept [from, to) to `results`, in order.
  void appendTo(ResultList& results, std::size_t from, std::size_t to) const {
    for (std::size_t i = from; i < to; ++i) {
      const Row& row = rows_[i];
      results.append(row.referred ? std::string_view(row.referred, row.size)
                                  : std::string_view(copied_).substr(row.begin, row.size));
    }
  }

 private:
  struct Row {
    const char* referred;  // where a long line stands, else null
    std::size_t begin;     // else where it begins in copied_
    std::size_t size;
  };
  std::string copied_;  // the lines copied, one after the other
  std::vector<Row> rows_;
};

// Bounds the memory of the lines found that wait to be appended: a search keeps many runs on
// their way, so that a worker the system holds up keeps the others waiting for few, but while
// the lines found in them take more than the budget, no further run is begun. The runs being
// searched go past it by no more than one run's lines each.
class FoundBytesBudget {
 public:
  explicit FoundBytesBudget(std::size_t bytes) : bytes_(bytes) {}

  // Waits while the lines waiting take more than the budget, unless the search is dropped.
  void waitForRoom() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return dropped_ || held_ <= bytes_; });
  }
  // Lines of `bytes` more wait to be appended.
  void add(std::size_t bytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    held_ += bytes;
  }
  // Lines of `bytes` that waited have been appended.
  void release(std::size_t bytes) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      held_ -= std::min(bytes, held_);
    }
    changed_.notify_all();
  }
  // No run is to wait any more.
  void drop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      dropped_ = true;
    }
    changed_.notify_all();
  }

 private:
  const std::size_t bytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t held_ = 0;
  bool dropped_ = false;
};

}  // namespace sorvelin
