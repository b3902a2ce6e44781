/*
 * Queues closures on the window's event loop and lets the operation's thread sleep until they have
 * run. The window pointer and the counts of pending and finished calls, guarded by one mutex, tell
 * that thread when to go on. abandon() clears the pointer and wakes it, and closures still queued
 * then do nothing.
 */
#include "window_calls.h"

#include <QMetaObject>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace sorvelin {

// Each queued closure holds a reference to this, so it can still run after the WindowCalls is
// gone.
struct WindowCalls::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  QObject* window = nullptr;        // null once abandoned
  int pendingPosts = 0;             // posts not yet run
  std::uint64_t finishedCalls = 0;  // call()s that have run
  std::atomic<bool> abandoned{false};
  int callsRunning = 0;  // on the window's thread only
};

WindowCalls::WindowCalls(QObject& window) : shared_(std::make_shared<Shared>()) {
  shared_->window = &window;
}

bool WindowCalls::postLocked(std::function<void()> call) {
  if (!shared_->window) return false;
  // The window's thread takes the calls from its event queue, in the order they were posted.
  QMetaObject::invokeMethod(
      shared_->window,
      [shared = shared_, call = std::move(call)] {
        if (!shared->abandoned.load()) call();
      },
      Qt::QueuedConnection);
  return true;
}

void WindowCalls::post(std::function<void()> call) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->changed.wait(lock,
                        [&] { return !shared_->window || shared_->pendingPosts < kMaxPending; });
  const std::shared_ptr<Shared> shared = shared_;
  // The lock stays held until the count has gone up, so a closure that finishes early cannot lower
  // it first.
  if (postLocked([shared, call = std::move(call)] {
        call();
        const std::lock_guard<std::mutex> done(shared->mutex);
        --shared->pendingPosts;
        shared->changed.notify_all();
      }))
    ++shared_->pendingPosts;
}

bool WindowCalls::call(std::function<void()> call) {
  if (beforeEachCall_) beforeEachCall_();
  const std::uint64_t ticket = ++madeCalls_;
  std::unique_lock<std::mutex> lock(shared_->mutex);
  const std::shared_ptr<Shared> shared = shared_;
  const bool posted = postLocked([shared, ticket, call = std::move(call)] {
    ++shared->callsRunning;
    // Runs without the mutex, so an event loop nested in it can still reach abandon().
    call();
    --shared->callsRunning;
    const std::lock_guard<std::mutex> done(shared->mutex);
    shared->finishedCalls = ticket;
    shared->changed.notify_all();
  });
  if (!posted) return false;
  // Tickets rise in posting order: once finishedCalls is 3, calls 1 to 3 are done.
  shared_->changed.wait(lock, [&] { return !shared_->window || shared_->finishedCalls >= ticket; });
  return shared_->finishedCalls >= ticket;
}

bool WindowCalls::inCall() const { return shared_->callsRunning > 0; }

void WindowCalls::abandon() {
  shared_->abandoned.store(true);
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->window = nullptr;
  shared_->changed.notify_all();
}

}  // namespace sorvelin
