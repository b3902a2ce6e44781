#include "terminal_progress.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "process_signals.h"
#include "quoted_name.h"
#include "utf8_character.h"
#include "write_all.h"

namespace sorvelin {
namespace {

// Puts the cursor back at the start of its line and clears the line from there.
constexpr std::string_view kEraseLine = "\r\033[K";
// Clears the line from the cursor on, on a terminal that takes escape sequences.
constexpr std::string_view kClearToEnd = "\033[K";
constexpr std::string_view kCut = "...";
constexpr std::string_view kGap = "  ";
constexpr int kDefaultColumns = 80;

// `bytes` in binary units with two or three figures: "512 B", "45.3 MiB", "1.2 GiB".
std::string byteSizeText(double bytes) {
  constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  std::size_t unit = 0;
  while (bytes >= 1024 && unit + 1 < std::size(kUnits)) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  const char* format = unit == 0 ? "%.0f %s" : bytes < 100 ? "%.1f %s" : "%.0f %s";
  std::snprintf(text, sizeof text, format, bytes, kUnits[unit]);
  return text;
}

// `time` as M:SS, or as H:MM:SS from an hour: "0:07", "12:34", "1:02:03".
std::string timeText(std::chrono::seconds time) {
  const long long total = std::max<long long>(time.count(), 0);
  char text[32];
  if (total < 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  }
  return text;
}

// Whether the terminal TERM names takes no escape sequences: "dumb", or none named.
bool dumbTerminal() {
  const char* term = std::getenv("TERM");
  return term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
}

// The columns a character takes on the terminal. Where the locale does not know it, it is
// taken as wide: a cut too early is harmless, a line that wraps is not.
int columnsOf(char32_t code) {
  if (code < 0x80) return 1;
  const int width = ::wcwidth(static_cast<wchar_t>(code));
  return width >= 0 ? width : 2;
}

// The columns `text` takes on the terminal.
int columnsOf(std::string_view text) {
  int used = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character character = utf8CharacterAt(text, at);
    used += columnsOf(character.code);
    at += character.length;
  }
  return used;
}

// The longest start of `text` that takes at most `columns` columns, cut between characters.
std::string_view startWithin(std::string_view text, int columns, bool& cut) {
  std::size_t at = 0;
  int used = 0;
  while (at < text.size()) {
    const Utf8Character character = utf8CharacterAt(text, at);
    used += columnsOf(character.code);
    if (used > columns) break;
    at += character.length;
  }
  cut = at < text.size();
  return text.substr(0, at);
}

// The descriptor whose line the ending signals erase, or -1 while none is drawn.
std::atomic<int> gLineShownOn{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read by a signal handler");
// Whether gLineShownOn is a descriptor of the terminal's own that never blocks; else it is the
// one the line is drawn on, which may.
std::atomic<bool> gShownOnNonBlocking{false};
// On a dumb terminal, the spaces that clear the line shown (gPadding's first
// gPaddingColumns), else 0: the line is cleared by an escape sequence.
constexpr int kMostPaddedColumns = 1024;
const std::string gPadding(kMostPaddedColumns, ' ');
std::atomic<int> gPaddingColumns{0};

// The ending signals' erase must never wait: not for a terminal whose output is stopped
// (Ctrl+S) or whose reader has stalled, nor for the drawing thread's write held up there. A
// descriptor that blocks is written only when the terminal takes output now; that a stop lands
// between the look and the write is the one case left, where the terminal cannot be opened
// anew by name.
void eraseOnSignal() noexcept {
  const int fd = gLineShownOn.exchange(-1);
  if (fd < 0) return;
  if (!gShownOnNonBlocking.load()) {
    pollfd writable{fd, POLLOUT, 0};
    if (::poll(&writable, 1, 0) != 1 || (writable.revents & POLLOUT) == 0) return;
  }
  if (const int padding = gPaddingColumns.load(); padding > 0) {
    (void)retryInterrupted([&] { return ::write(fd, "\r", 1); });
    (void)retryInterrupted([&] { return ::write(fd, gPadding.data(), std::size_t(padding)); });
    (void)retryInterrupted([&] { return ::write(fd, "\r", 1); });
    return;
  }
  (void)retryInterrupted([&] { return ::write(fd, kEraseLine.data(), kEraseLine.size()); });
}

// A descriptor of the terminal on `fd` opened anew, whose writes fail with EAGAIN where they
// would wait, or -1 when the terminal cannot be opened by name. Opened once and kept for the
// life of the process: a signal handler may be about to write to it at any time, and a number
// closed could be given to another file.
int nonBlockingTerminal(int fd) {
  static std::atomic<int> opened{-1};
  static std::atomic<dev_t> openedDevice{0};
  struct stat terminal;
  if (::fstat(fd, &terminal) != 0 || !S_ISCHR(terminal.st_mode)) return -1;
  if (opened.load() >= 0) return openedDevice.load() == terminal.st_rdev ? opened.load() : -1;
  char path[PATH_MAX];
  if (::ttyname_r(fd, path, sizeof path) != 0) return -1;
  // Its own open file description: O_NONBLOCK set on `fd` would change the shell's too.
  const int own =
      retryInterrupted([&] { return ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
  if (own < 0) return -1;
  struct stat reopened;
  if (::fstat(own, &reopened) != 0 || !S_ISCHR(reopened.st_mode) ||
      reopened.st_rdev != terminal.st_rdev) {
    ::close(own);
    return -1;
  }
  openedDevice.store(terminal.st_rdev);
  opened.store(own);
  return own;
}

}  // namespace

std::string progressLineText(const WalkProgress::Snapshot& now, std::chrono::milliseconds elapsed,
                             std::optional<std::chrono::seconds> left, int columns) {
  std::string stats = byteSizeText(double(now.done)) + " of " + byteSizeText(double(now.total));
  if (now.total > 0) {
    const int percent =
        now.done >= now.total ? 100 : int(double(now.done) * 100 / double(now.total));
    stats += " (" + std::to_string(percent) + "%)";
  }
  if (elapsed.count() > 0)
    stats +=
        std::string(kGap) + byteSizeText(double(now.done) * 1000 / double(elapsed.count())) + "/s";
  stats += std::string(kGap) + timeText(std::chrono::duration_cast<std::chrono::seconds>(elapsed));
  if (left) stats += std::string(kGap) + timeText(*left) + " left";

  // The last column is left free: a character there would make some terminals wrap.
  const int room = columns - 1;
  bool cut = false;
  std::string text(startWithin(stats, room, cut));
  if (cut || now.fileName.empty()) return text;
  const std::string name = shellQuotedIfUnshown(now.fileName);
  const int nameRoom = room - int(text.size() + kGap.size());
  const std::string_view whole = startWithin(name, nameRoom, cut);
  if (!cut) return text + std::string(kGap) + std::string(whole);
  if (nameRoom <= int(kCut.size())) return text;
  return text + std::string(kGap) +
         std::string(startWithin(name, nameRoom - int(kCut.size()), cut)) + std::string(kCut);
}

TerminalProgress::TerminalProgress(int fd, bool shown, ProgressTimings timings)
    : fd_(fd), timings_(std::move(timings)), start_(timings_.now()) {
  if (!shown || ::isatty(fd) != 1) return;
  dumb_ = dumbTerminal();
  outputIsTerminal_ = fd != STDOUT_FILENO && ::isatty(STDOUT_FILENO) == 1;
  const int nonBlocking = nonBlockingTerminal(fd);
  eraseOn_ = nonBlocking >= 0 ? nonBlocking : fd;
  gShownOnNonBlocking.store(nonBlocking >= 0);
  setEndingSignalHook(eraseOnSignal);
  drawer_ = std::thread([this] { drawUntilFinished(); });
}

TerminalProgress::~TerminalProgress() { finish(); }

void TerminalProgress::pass(int fd, const std::function<void()>& write) {
  const bool onTerminal = fd == fd_ || (fd == STDOUT_FILENO && outputIsTerminal_);
  if (!drawer_.joinable() || !onTerminal) {
    write();
    return;
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  erase();
  write();
  if (!finished_ && elapsed() >= timings_.quietTime) draw();
}

void TerminalProgress::finish() {
  if (!drawer_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  finishing_.notify_all();
  drawer_.join();
  const std::lock_guard<std::mutex> lock(mutex_);
  erase();
  setEndingSignalHook(nullptr);
}

void TerminalProgress::drawUntilFinished() {
  // The signals are left to the program's other threads, whose handlers end the process.
  sigset_t all;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, nullptr);

  std::unique_lock<std::mutex> lock(mutex_);
  auto wait = timings_.quietTime;
  while (!finishing_.wait_for(lock, wait, [this] { return finished_; })) {
    draw();
    wait = timings_.redrawInterval;
  }
}

std::chrono::milliseconds TerminalProgress::elapsed() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(timings_.now() - start_);
}

void TerminalProgress::draw() {
  if (broken_) return;
  winsize size{};
  const int columns =
      ::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : kDefaultColumns;
  const std::chrono::milliseconds at = elapsed();
  const WalkProgress::Snapshot now = progress_.snapshot();
  remaining_.add(at, now.done);
  // On a dumb terminal no wider than the spaces that can clear it.
  const int width = dumb_ ? std::min(columns, kMostPaddedColumns + 1) : columns;
  const std::string text = progressLineText(now, at, remaining_.left(now.total), width);
  std::string line = "\r" + text;
  if (dumb_) {
    // Spaces over what is left of the line drawn before, and the width the next erase clears.
    // Never past the last column but one, which the line leaves free: a terminal narrowed
    // since has wrapped the earlier line already.
    const int room = width - 1;
    const int shown = columnsOf(text);
    padTo_ = std::clamp(std::max(padTo_, shown), 0, std::max(room, 0));
    if (shown < padTo_) line.append(std::size_t(padTo_ - shown), ' ');
    gPaddingColumns.store(padTo_);
  } else {
    line += kClearToEnd;
  }
  // Shown before it is written: a signal while it is written then erases it, unless the
  // write lands after the erasing one, which a signal that ends the process leaves no time for.
  gLineShownOn.store(eraseOn_);
  drawn_ = writeToTerminal(line);
}

void TerminalProgress::erase() {
  if (!drawn_) return;
  drawn_ = false;
  gLineShownOn.store(-1);
  if (dumb_) {
    (void)writeToTerminal(std::string("\r").append(std::size_t(padTo_), ' ') + "\r");
    padTo_ = 0;
    gPaddingColumns.store(0);
    return;
  }
  (void)writeToTerminal(std::string(kEraseLine));
}

bool TerminalProgress::writeToTerminal(const std::string& bytes) {
  if (writeAll(fd_, bytes) == 0) return true;
  // A terminal that has gone away takes nothing more; the operation goes on without the line.
  broken_ = true;
  gLineShownOn.store(-1);
  return false;
}

}  // namespace sorvelin
