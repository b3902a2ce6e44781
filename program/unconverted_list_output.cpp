#include "unconverted_list_output.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <system_error>

#include "line_place.h"
#include "write_all.h"

namespace sorvelin {
namespace {

// Each outcome's reason after ": ", with the line end.
struct ReasonLine {
  std::array<char, 64> bytes;
  std::size_t size;
};
constexpr ReasonLine reasonLine(LineOutcome outcome) {
  ReasonLine line{};
  line.bytes[line.size++] = ':';
  line.bytes[line.size++] = ' ';
  for (const char c : outcomeReasonText(outcome)) line.bytes[line.size++] = c;
  line.bytes[line.size++] = '\n';
  return line;
}
constexpr std::array<ReasonLine, 6> kReasonLines = {
    reasonLine(LineOutcome::kConverted),   reasonLine(LineOutcome::kBarCheckFailed),
    reasonLine(LineOutcome::kNoBar),       reasonLine(LineOutcome::kNoDriveMarker),
    reasonLine(LineOutcome::kNoSecondBar), reasonLine(LineOutcome::kNoPathEnd),
};

// Digits of the largest line number.
constexpr std::size_t kNumberSize = 20;

}  // namespace

UnconvertedListOutput::UnconvertedListOutput(int fd, OutputGate* gate) : gate_(gate), fd_(fd) {
  spare_.reserve(kSpareBlocks);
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

void UnconvertedListOutput::Block::reserve(std::size_t more) {
  if (capacity - size >= more) return;
  const std::size_t grown = std::max(2 * capacity, size + more);
  auto bigger = std::make_unique_for_overwrite<char[]>(grown);
  if (size != 0) std::memcpy(bigger.get(), bytes.get(), size);
  bytes = std::move(bigger);
  capacity = grown;
}

void UnconvertedListOutput::addRun(std::string_view fileName, std::uint64_t linesBefore,
                                   std::span<const ListedLine> lines) {
  const std::string place = placedFileName(fileName) + ':';
  const std::size_t longest = place.size() + kNumberSize + sizeof ReasonLine::bytes;
  // Each line is put together in place at the block's end, a few copies and no allocation.
  for (const ListedLine& listed : lines) {
    if (block_.size >= kBlockSize) handOver(false);
    if (block_.capacity - block_.size < longest) block_.reserve(kBlockSize + longest);
    char* out = block_.bytes.get() + block_.size;
    std::memcpy(out, place.data(), place.size());
    out += place.size();
    out = std::to_chars(out, out + kNumberSize, linesBefore + listed.line).ptr;
    const ReasonLine& reason = kReasonLines[static_cast<std::size_t>(listed.outcome)];
    std::memcpy(out, reason.bytes.data(), reason.size);
    out += reason.size;
    block_.size = static_cast<std::size_t>(out - block_.bytes.get());
  }
}

void UnconvertedListOutput::handOver(bool last) {
  if (block_.size == 0) return;
  // A list of one block is written in place.
  if (last && !writer_.joinable()) threadless_ = true;
  if (!writer_.joinable() && !threadless_) {
    // The writer takes no signal: they are the conversion's to take.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
      writer_ = std::thread([this] { writeBlocks(); });
    } catch (const std::system_error&) {
      threadless_ = true;
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  if (threadless_) {
    write(block_);
    block_.size = 0;
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.size() < kWaitingBlocks; });
  waiting_.push_back(std::move(block_));
  block_ = Block{};
  if (!spare_.empty()) {
    block_ = std::move(spare_.back());
    spare_.pop_back();
    block_.size = 0;
  }
  changed_.notify_all();
}

void UnconvertedListOutput::write(const Block& block) {
  int error;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    error = error_;
  }
  if (error != 0) return;
  passThrough(gate_, fd_,
              [&] { error = writeAll(fd_, std::string_view(block.bytes.get(), block.size)); });
  const std::lock_guard<std::mutex> lock(mutex_);
  if (error_ == 0) error_ = error;
}

void UnconvertedListOutput::writeBlocks() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !waiting_.empty() || ending_; });
    if (waiting_.empty()) return;
    Block block = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    write(block);
    lock.lock();
    if (spare_.size() < kSpareBlocks) spare_.push_back(std::move(block));
    changed_.notify_all();
  }
}

int UnconvertedListOutput::finish() {
  handOver(true);
  if (writer_.joinable()) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    writer_.join();
    ending_ = false;
  }
  threadless_ = false;
  const std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

}  // namespace sorvelin
