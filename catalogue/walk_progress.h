#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace sorvelin {

// How far a walk over the catalogue files has come, and a way to ask it to stop. The walk
// feeds it, once per run of lines and once per file; any other thread may read it or ask for
// the stop at any time.
class WalkProgress {
 public:
  struct Snapshot {
    std::uint64_t done = 0;   // bytes of every catalogue file read so far
    std::uint64_t total = 0;  // bytes the files held when the walk began (done may pass it)
    std::string fileName;     // the file being read, empty before the first
  };

  // Called by the walk.
  void begin(std::uint64_t totalBytes) {
    done_.store(0, std::memory_order_relaxed);
    total_.store(totalBytes, std::memory_order_relaxed);
  }
  void enterFile(std::string_view name) {
    const std::lock_guard<std::mutex> lock(nameMutex_);
    fileName_.assign(name);
  }
  void advance(std::uint64_t done) { done_.store(done, std::memory_order_relaxed); }

  // Asks the walk to stop before its next run of lines; it then ends as cancelled.
  void requestStop() { stopRequested_.store(true, std::memory_order_relaxed); }
  bool stopRequested() const { return stopRequested_.load(std::memory_order_relaxed); }

  Snapshot snapshot() const {
    Snapshot now;
    now.done = done_.load(std::memory_order_relaxed);
    now.total = total_.load(std::memory_order_relaxed);
    const std::lock_guard<std::mutex> lock(nameMutex_);
    now.fileName = fileName_;
    return now;
  }

 private:
  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::uint64_t> total_{0};
  std::atomic<bool> stopRequested_{false};
  mutable std::mutex nameMutex_;
  std::string fileName_;
};

}  // namespace sorvelin
