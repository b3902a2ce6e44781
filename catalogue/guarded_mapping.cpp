#include "guarded_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace sorvelin {
namespace {

// The mappings the SIGBUS handler may repair. A fixed table of lock-free entries, as a signal
// handler may neither lock nor allocate.
struct Slot {
  std::atomic<char*> base{nullptr};
  std::atomic<std::size_t> length{0};
  std::atomic<bool> damaged{false};
  std::atomic<bool> used{false};
};
constexpr int kSlots = 16;
Slot slots[kSlots];
struct sigaction previousAction;

void onSigbus(int signal, siginfo_t* info, void* context) {
  auto* const address = static_cast<char*>(info->si_addr);
  for (Slot& slot : slots) {
    char* const base = slot.base.load();
    const std::size_t length = slot.length.load();
    if (!base || address < base || address >= base + length) continue;
    // Zero pages from the fault to the mapping's end let the read go on; the file's bytes
    // there are gone anyway.
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    char* const page =
        reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(address) & ~(pageSize - 1));
    if (::mmap(page, static_cast<std::size_t>(base + length - page), PROT_READ,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
      break;
    slot.damaged.store(true);
    return;
  }
  // Not a fault of ours: as if this handler were not there.
  if (previousAction.sa_flags & SA_SIGINFO) {
    previousAction.sa_sigaction(signal, info, context);
  } else if (previousAction.sa_handler != SIG_IGN && previousAction.sa_handler != SIG_DFL) {
    previousAction.sa_handler(signal);
  } else {
    ::sigaction(SIGBUS, &previousAction, nullptr);  // the fault comes again, and ends us
  }
}

void installHandler() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = onSigbus;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousAction);
  });
}

int claimSlot() {
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (slots[i].used.compare_exchange_strong(expected, true)) return i;
  }
  return -1;
}

}  // namespace

GuardedMapping::~GuardedMapping() { unmap(); }

bool GuardedMapping::map(int fd, std::uint64_t offset, std::size_t length, int& errnum) {
  unmap();
  installHandler();
  const int slot = claimSlot();
  if (slot < 0) {
    errnum = EMFILE;  // more mappings at once than the handler can repair
    return false;
  }
  const auto pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t start = offset & ~(pageSize - 1);
  const std::size_t mapped = static_cast<std::size_t>(offset - start) + length;
  void* base = ::mmap(nullptr, mapped, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
  if (base == MAP_FAILED) {
    errnum = errno;
    slots[slot].used.store(false);
    return false;
  }
  ::madvise(base, mapped, MADV_SEQUENTIAL);
  ::madvise(base, mapped, MADV_WILLNEED);
  base_ = static_cast<char*>(base);
  length_ = mapped;
  data_ = base_ + (offset - start);
  size_ = length;
  slot_ = slot;
  slots[slot].damaged.store(false);
  slots[slot].length.store(mapped);
  slots[slot].base.store(base_);
  return true;
}

void GuardedMapping::unmap() {
  if (!base_) return;
  slots[slot_].base.store(nullptr);
  slots[slot_].length.store(0);
  ::munmap(base_, length_);
  slots[slot_].used.store(false);
  base_ = nullptr;
  data_ = nullptr;
  length_ = size_ = 0;
  slot_ = -1;
}

bool GuardedMapping::damaged() const { return slot_ >= 0 && slots[slot_].damaged.load(); }

}  // namespace sorvelin
