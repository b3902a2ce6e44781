#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

namespace sorvelin {

// Calls from a background operation to the window's thread, run there one by one in the order they
// were made. The operation waits for the ones it must (a message box, the selection) and may post
// others (a batch of rows) ahead; once abandoned, no call reaches the window any more and no
// run waits for one.
class WindowCalls {
 public:
  // Posts that may wait to run before post() waits for them to catch up.
  static constexpr int kMaxPending = 4;

  // Calls that operation through `window`, an object of the window's thread that outlives this, or
  // that abandon() is called for first.
  explicit WindowCalls(QObject& window);
  WindowCalls(const WindowCalls&) = delete;
  WindowCalls& operator=(const WindowCalls&) = delete;

  // From the operation's thread: `call` is to run on the window's thread after every call before
  // it. Returns at once, unless kMaxPending posts are still to run: then once one of them has.
  void post(std::function<void()> call);
  // From the operation's thread: runs `call` on the window's thread after every call before it and
  // returns once it has run. Returns false, at once, once abandoned; `call` then runs no more,
  // or, if it was running, is not waited for.
  bool call(std::function<void()> call);
  // Has `hold` run on the operation's thread first thing in every call(), so that what a caller
  // holds back to post later (rows, in batches) goes before it.
  void setBeforeEachCall(std::function<void()> hold) { beforeEachCall_ = std::move(hold); }
  // call() for a result: `fallback` when abandoned.
  template <class T>
  T result(std::function<T()> get, T fallback) {
    auto value = std::make_shared<T>();
    if (!call([get = std::move(get), value] { *value = get(); })) return fallback;
    return std::move(*value);
  }

  // From the window's thread.
  // Whether a call() is running there now (its message box may be up).
  bool inCall() const;
  // From now on no call runs on the window, and none is waited for.
  void abandon();

 private:
  struct Shared;
  // Posts `call`, wrapped, to the window unless abandoned; under the lock.
  bool postLocked(std::function<void()> call);

  std::shared_ptr<Shared> shared_;
  std::function<void()> beforeEachCall_;
  std::uint64_t madeCalls_ = 0;  // call()s made, on the operation's thread
};

}  // namespace sorvelin
