#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace sorvelin {

// Writes blocks to a file on a thread of its own, while the caller fills the next block, and
// starts each block's pages on their way to the disk once written, so that closing or renaming
// the file finds little left to flush. One block is in flight at a time; the thread lives as
// long as the object.
class BackgroundWriter {
 public:
  // Writes to `fd`, which must stay open while the object lives, from its current offset on.
  explicit BackgroundWriter(int fd);
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;
  // Waits for the block in flight.
  ~BackgroundWriter();

  // Hands the bytes of `block` over to be written, after the block before them has been
  // written, and leaves `block` empty (its capacity that of an earlier block). Nothing more is
  // written once a write has failed.
  void submit(std::string& block);
  // Waits until every block handed over has been written. Returns 0, or the errno of the
  // first write that failed.
  int finish();

 private:
  void run();
  void waitForIdle(std::unique_lock<std::mutex>& lock);

  const int fd_;
  std::uint64_t written_ = 0;  // bytes written so far, for the early write-out
  std::string inFlight_;
  bool busy_ = false;
  bool stopping_ = false;
  int error_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;  // last, so that it starts once the rest is ready
};

}  // namespace sorvelin
