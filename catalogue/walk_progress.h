#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace sorvelin {

// How far a walk over the catalogue files has come, and a way to ask it to stop. The walk
// feeds it, once per run of lines and once per file; any other thread may read it or ask for
// the stop at any time. An operation whose last step cannot be taken back (a conversion putting
// its new import file in place) first passes its point of no return: a stop asked for before
// it is taken, one asked for after it is refused, so that the operation either stops or
// finishes, never half of each.
class WalkProgress {
 public:
  struct Snapshot {
    std::uint64_t done = 0;   // bytes of every catalogue file read so far
    std::uint64_t total = 0;  // bytes the files held when the walk began (done may pass it)
    std::string fileName;     // the file being read, empty before the first
    bool finishing = false;   // past the point of no return: a stop is refused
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

  // Asks the walk to stop before its next run of lines; it then ends as cancelled. Returns
  // false, and changes nothing, once the operation has passed its point of no return.
  bool requestStop() {
    State expected = State::kGoing;
    state_.compare_exchange_strong(expected, State::kStopping, std::memory_order_acq_rel);
    return state_.load(std::memory_order_acquire) == State::kStopping;
  }
  // Whether a stop was asked for and taken.
  bool stopRequested() const { return state_.load(std::memory_order_acquire) == State::kStopping; }
  // Called by the operation as it passes its point of no return: returns false when a stop
  // was taken first (the operation is then to stop), else true, and no stop is taken any more.
  bool passPointOfNoReturn() {
    State expected = State::kGoing;
    state_.compare_exchange_strong(expected, State::kFinishing, std::memory_order_acq_rel);
    return state_.load(std::memory_order_acquire) == State::kFinishing;
  }
  // Whether the operation has passed its point of no return.
  bool finishing() const { return state_.load(std::memory_order_acquire) == State::kFinishing; }

  Snapshot snapshot() const {
    Snapshot now;
    now.done = done_.load(std::memory_order_relaxed);
    now.total = total_.load(std::memory_order_relaxed);
    now.finishing = finishing();
    const std::lock_guard<std::mutex> lock(nameMutex_);
    now.fileName = fileName_;
    return now;
  }

 private:
  enum class State { kGoing, kStopping, kFinishing };

  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::uint64_t> total_{0};
  std::atomic<State> state_{State::kGoing};
  mutable std::mutex nameMutex_;
  std::string fileName_;
};

}  // namespace sorvelin
