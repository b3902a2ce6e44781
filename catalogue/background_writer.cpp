#include "background_writer.h"

#include <fcntl.h>

#include <string_view>

#include "write_all.h"

namespace sorvelin {

BackgroundWriter::BackgroundWriter(int fd) : fd_(fd), thread_([this] { run(); }) {}

BackgroundWriter::~BackgroundWriter() {
  {
    std::unique_lock lock(mutex_);
    waitForIdle(lock);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundWriter::waitForIdle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !busy_; });
}

void BackgroundWriter::submit(std::string& block) {
  {
    std::unique_lock lock(mutex_);
    waitForIdle(lock);
    if (error_ != 0) {
      block.clear();
      return;
    }
    inFlight_.swap(block);
    busy_ = true;
  }
  block.clear();
  changed_.notify_all();
}

int BackgroundWriter::finish() {
  std::unique_lock lock(mutex_);
  waitForIdle(lock);
  return error_;
}

void BackgroundWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (!busy_) return;
    // The block is this thread's alone until busy_ is cleared, so it is written unlocked.
    lock.unlock();
    const int error = writeAll(fd_, inFlight_);
    if (error == 0 && !inFlight_.empty()) {
      // Start the write-out now rather than when the file is closed or renamed; a file system
      // that cannot do this just writes later.
      ::sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(inFlight_.size()),
                        SYNC_FILE_RANGE_WRITE);
      written_ += inFlight_.size();
    }
    lock.lock();
    if (error_ == 0) error_ = error;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace sorvelin
