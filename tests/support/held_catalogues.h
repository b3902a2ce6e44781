#pragma once

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "byte_source.h"
#include "catalogue_opener.h"

namespace sorvelin::testing {

// Catalogue files held in memory, whose bytes a test lets out as it goes, as a slow share
// would: a read gives at most one line, and only bytes let out; while there are none it waits
// for the test. After kHoldLimit it lets everything out, so that a test that never does
// cannot hang. Reads run on any thread.
class HeldCatalogues : public CatalogueOpener {
 public:
  static constexpr std::chrono::seconds kHoldLimit{60};

  explicit HeldCatalogues(std::map<std::string, std::string> files)
      : state_(std::make_shared<State>()), files_(std::move(files)) {}

  // Lets `bytes` more out, counted over every file in the order they are read.
  void release(std::uint64_t bytes) {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->released += bytes;
    state_->changed.notify_all();
  }
  void releaseAll() { release(UINT64_MAX / 2); }

  // Bytes every read has given so far.
  std::uint64_t given() const {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->given;
  }
  // Whether a read waits for bytes to be let out.
  bool waiting() const {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->waiting > 0;
  }
  // Files opened so far, and those of them not yet closed.
  int opened() const {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->opened;
  }
  int stillOpen() const {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->open;
  }

  std::unique_ptr<ByteSource> open(const std::string& name, int& errnum) override {
    const auto file = files_.find(name);
    if (file == files_.end()) {
      errnum = ENOENT;
      return nullptr;
    }
    return std::make_unique<Source>(state_, file->second);
  }
  std::uint64_t sizeOf(const std::string& name) override {
    const auto file = files_.find(name);
    return file == files_.end() ? 0 : file->second.size();
  }

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t released = 0;
    std::uint64_t given = 0;
    int waiting = 0;
    int opened = 0;
    int open = 0;
  };

  class Source : public ByteSource {
   public:
    Source(std::shared_ptr<State> state, std::string bytes)
        : state_(std::move(state)), bytes_(std::move(bytes)) {
      const std::lock_guard<std::mutex> lock(state_->mutex);
      ++state_->opened;
      ++state_->open;
    }
    ~Source() override {
      const std::lock_guard<std::mutex> lock(state_->mutex);
      --state_->open;
    }

    ssize_t read(char* into, std::size_t size) override {
      if (position_ == bytes_.size()) return 0;
      std::unique_lock<std::mutex> lock(state_->mutex);
      ++state_->waiting;
      if (!state_->changed.wait_for(lock, kHoldLimit,
                                    [&] { return state_->released > state_->given; }))
        state_->released = UINT64_MAX / 2;
      --state_->waiting;
      const std::size_t lineEnd = bytes_.find('\n', position_);
      const std::size_t line =
          (lineEnd == std::string::npos ? bytes_.size() : lineEnd + 1) - position_;
      const std::size_t n = static_cast<std::size_t>(
          std::min<std::uint64_t>({size, line, state_->released - state_->given}));
      std::memcpy(into, bytes_.data() + position_, n);
      position_ += n;
      state_->given += n;
      state_->changed.notify_all();
      return static_cast<ssize_t>(n);
    }
    bool sized() const override { return !bytes_.empty(); }
    bool size(std::uint64_t& bytes) const override {
      bytes = bytes_.size();
      return true;
    }

   private:
    std::shared_ptr<State> state_;
    std::string bytes_;
    std::size_t position_ = 0;
  };

  std::shared_ptr<State> state_;
  std::map<std::string, std::string> files_;
};

}  // namespace sorvelin::testing
