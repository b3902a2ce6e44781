/*
 * Writes a list with one line per reported outcome: the quoted file name, the line number and the
 * reason. Callers hand over runs, which are queued under `mutex_` and turned into text by a writer
 * thread that starts with the first run; if it can't start, the caller's thread does that work.
 * Text gathers in `block_`, which only the thread doing that work touches, and goes out through
 * the gate. The first error is kept and stops further writing; `finish()` drains the queue and
 * returns it.
 */
#include "unconverted_list_output.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <system_error>

#include "line_place.h"
#include "quoted_name.h"
#include "write_all.h"

namespace sorvelin {
namespace {

// Each outcome's reason after ": ", with the line end.
struct ReasonLine {
  std::array<char, 64> bytes;
  std::size_t size;
};
// With three bytes taken by ": " and the line end, a reason may have at most 61 characters; a
// longer one would index past the array, which stops the compile-time table below from building.
constexpr ReasonLine reasonLine(LineOutcome outcome) {
  ReasonLine line{};
  line.bytes[line.size++] = ':';
  line.bytes[line.size++] = ' ';
  for (const char c : outcomeReasonText(outcome)) line.bytes[line.size++] = c;
  line.bytes[line.size++] = '\n';
  return line;
}
// Indexed by the outcome's numeric value, so the entries must stand in the order of the
// enumerators.
constexpr std::array<ReasonLine, 6> kReasonLines = {
    reasonLine(LineOutcome::kConverted),   reasonLine(LineOutcome::kBarCheckFailed),
    reasonLine(LineOutcome::kNoBar),       reasonLine(LineOutcome::kNoDriveMarker),
    reasonLine(LineOutcome::kNoSecondBar), reasonLine(LineOutcome::kNoPathEnd),
};

// Digits of the largest line number.
constexpr std::size_t kNumberSize = 20;

}  // namespace

// Makes room for `more` bytes past `size`, at least doubling: with capacity 100, size 90 and 30
// more, it grows to 200, not 120.
void UnconvertedListOutput::Block::reserve(std::size_t more) {
  if (capacity - size >= more) return;
  const std::size_t grown = std::max(2 * capacity, size + more);
  auto bigger = std::make_unique_for_overwrite<char[]>(grown);
  if (size != 0) std::memcpy(bigger.get(), bytes.get(), size);
  bytes = std::move(bigger);
  capacity = grown;
}

UnconvertedListOutput::UnconvertedListOutput(int fd, OutputGate* gate) : gate_(gate), fd_(fd) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    outputFile_ = FileIdentity{st.st_dev, st.st_ino};
}

UnconvertedListOutput::~UnconvertedListOutput() { (void)finish(); }

void UnconvertedListOutput::add(std::string_view fileName, std::uint64_t lineNumber,
                                LineOutcome outcome, std::string_view text) {
  const ListedLine line{lineNumber, outcome, text};
  addRun(fileName, 0, std::span(&line, 1));
}

void UnconvertedListOutput::addRun(std::string_view fileName, std::uint64_t linesBefore,
                                   std::span<const ListedLine> lines) {
  if (lines.empty()) return;
  Told told;
  told.place = shellQuotedIfUnshown(fileName) + ':';
  told.lines.reserve(lines.size());
  for (const ListedLine& listed : lines)
    told.lines.push_back({linesBefore + listed.line, listed.outcome});
  if (!writer_.joinable() && !threadless_ && !startWriter()) threadless_ = true;
  if (threadless_) {
    putTogether(told);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // Holds the caller back while the queue is full. The limit is tested before adding, so one large
  // run may overshoot it.
  changed_.wait(lock, [this] { return waitingLines_ < kWaitingLines; });
  waitingLines_ += told.lines.size();
  waiting_.push_back(std::move(told));
  changed_.notify_all();
}

bool UnconvertedListOutput::startWriter() {
  // The writer takes no signal: they are the conversion's to take.
  sigset_t all;
  sigset_t before;
  // A new thread inherits its creator's signal mask, so signals are blocked before it starts and
  // the caller's mask is put back afterwards.
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  bool started = true;
  try {
    writer_ = std::thread([this] { writeTold(); });
  } catch (const std::system_error&) {
    started = false;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

void UnconvertedListOutput::putTogether(const Told& told) {
  const std::string& place = told.place;
  const std::size_t longest = place.size() + kNumberSize + sizeof ReasonLine::bytes;
  // Each line in place at the block's end: a few copies and no allocation.
  for (const Numbered& numbered : told.lines) {
    if (block_.size >= kBlockSize) write();
    if (block_.capacity - block_.size < longest) block_.reserve(kBlockSize + longest);
    char* out = block_.bytes.get() + block_.size;
    std::memcpy(out, place.data(), place.size());
    out += place.size();
    out = std::to_chars(out, out + kNumberSize, numbered.line).ptr;
    const ReasonLine& reason = kReasonLines[static_cast<std::size_t>(numbered.outcome)];
    std::memcpy(out, reason.bytes.data(), reason.size);
    out += reason.size;
    block_.size = static_cast<std::size_t>(out - block_.bytes.get());
  }
}

void UnconvertedListOutput::write() {
  int error;
  {
    // The lock is not held during the write itself, so callers can go on queueing while the output
    // is slow.
    const std::lock_guard<std::mutex> lock(mutex_);
    error = error_;
  }
  if (error == 0 && block_.size != 0) {
    passThrough(gate_, fd_,
                [&] { error = writeAll(fd_, std::string_view(block_.bytes.get(), block_.size)); });
  }
  // Emptied even after a failure, so later lines reuse the space instead of piling up.
  block_.size = 0;
  const std::lock_guard<std::mutex> lock(mutex_);
  if (error_ == 0) error_ = error;
}

void UnconvertedListOutput::writeTold() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !waiting_.empty() || ending_; });
    // Reached with an empty queue only when ending, so everything queued before `finish()` is
    // still handled.
    if (waiting_.empty()) break;
    Told told = std::move(waiting_.front());
    waiting_.pop_front();
    waitingLines_ -= told.lines.size();
    changed_.notify_all();
    lock.unlock();
    try {
      putTogether(told);
    } catch (const std::bad_alloc&) {
      // The rest is not written; the list says so as a failed write would.
      block_.size = 0;
      lock.lock();
      if (error_ == 0) error_ = ENOMEM;
      continue;
    }
    lock.lock();
  }
  lock.unlock();
  write();
}

int UnconvertedListOutput::finish() {
  if (writer_.joinable()) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
      changed_.notify_all();
    }
    writer_.join();
    // The writer has been joined, so no lock is needed; cleared so that a later run can start a
    // new writer.
    ending_ = false;
  } else {
    write();
  }
  threadless_ = false;
  const std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

}  // namespace sorvelin
