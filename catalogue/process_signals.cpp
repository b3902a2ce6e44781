#include "process_signals.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace sorvelin {
namespace {

// The signals by which users and sessions end a program.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A place for one name. The handler reads only places marked kHeld, whose name is complete.
enum SlotState : int { kFree, kFilling, kHeld };
struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler must not take a lock");

constexpr int kSlots = 4;
Slot gSlots[kSlots];

void removeNamedFilesAndEnd(int signal) {
  for (Slot& slot : gSlots) {
    if (slot.state.load(std::memory_order_acquire) == kHeld) ::unlink(slot.path);
  }
  // The signal is blocked while its handler runs, so this one arrives once the handler
  // returns, with the default action: the process ends as it would have without the handler.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  ::sigaction(signal, &defaultAction, nullptr);
  ::raise(signal);
}

// Composes the absolute form of `path` in `out`, so that the handler finds the file whatever
// the working directory is by then. False when it does not fit.
bool absolutePath(const std::string& path, char (&out)[PATH_MAX]) {
  std::size_t used = 0;
  if (path.empty() || path[0] != '/') {
    if (!::getcwd(out, sizeof out)) return false;
    used = std::strlen(out);
    if (used + 1 >= sizeof out) return false;
    if (out[used - 1] != '/') out[used++] = '/';
  }
  if (used + path.size() >= sizeof out) return false;
  std::memcpy(out + used, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

void prepareProcessSignals() {
  // Past a file-size limit a write then fails with EFBIG, which the caller reports.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction remove {};
  remove.sa_handler = removeNamedFilesAndEnd;
  sigemptyset(&remove.sa_mask);
  for (const int signal : kEndingSignals) sigaddset(&remove.sa_mask, signal);
  remove.sa_flags = SA_RESTART;
  for (const int signal : kEndingSignals) {
    struct sigaction current {};
    // Only the default action is taken over: an ignored signal stays ignored, and a handler
    // installed before (this one, from an earlier call) stays.
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
      ::sigaction(signal, &remove, nullptr);
  }
}

bool RemoveOnSignal::set(const std::string& path) {
  clear();
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!gSlots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    if (!absolutePath(path, gSlots[i].path)) {
      gSlots[i].state.store(kFree, std::memory_order_release);
      return false;
    }
    gSlots[i].state.store(kHeld, std::memory_order_release);
    slot_ = i;
    return true;
  }
  return false;
}

void RemoveOnSignal::clear() {
  if (slot_ < 0) return;
  gSlots[slot_].state.store(kFree, std::memory_order_release);
  slot_ = -1;
}

}  // namespace sorvelin
