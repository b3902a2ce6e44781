#include "conversion_pipeline.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <optional>
#include <system_error>
#include <utility>

#include "line_scan.h"

namespace sorvelin {
namespace {

// The signals a thread can leave to another: all but those its own faults raise.
sigset_t asynchronousSignals() {
  sigset_t set;
  sigfillset(&set);
  for (const int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS}) sigdelset(&set, fault);
  return set;
}

// Has every thread allocate from the malloc arenas the process has. A thread of its own would
// otherwise get an arena of its own on its first allocation, each reserving 64 MiB of address
// space however little it holds: under an address-space limit (ulimit -v) that the conversion
// fits in on one thread, the workers' arenas could take the room its runs need. The threads
// allocate next to nothing once their runs have grown, so sharing costs them no time.
void shareMallocArenas() {
#ifdef M_ARENA_MAX
  static const bool shared = (::mallopt(M_ARENA_MAX, 1), true);
  (void)shared;
#endif
}

}  // namespace

ConversionPipeline::ConversionPipeline(const ImportFormat& format, ImportFile& file, int workers,
                                       std::size_t runs, std::size_t blockSize)
    : format_(format), file_(file), workers_(workers), blockSize_(blockSize) {
  for (std::size_t i = 0; i < runs; ++i) {
    runs_.push_back(std::make_unique<PipelineRun>());
    free_.push_back(runs_.back().get());
  }
}

ConversionPipeline::~ConversionPipeline() { joinAll(); }

bool ConversionPipeline::start() {
  // A signal that ends the process is taken by the writer, between or within its writes, as a
  // conversion on one thread takes it: its handler removes the temporary file while nothing
  // else writes to it. The threads start with every such signal blocked; the writer unblocks
  // them, and the calling thread keeps them blocked until stop().
  shareMallocArenas();
  const sigset_t blocked = asynchronousSignals();
  ::pthread_sigmask(SIG_BLOCK, &blocked, &callerSignals_);
  signalsBlocked_ = true;
  try {
    threads_.emplace_back([this, blocked] {
      ::pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
      writeRuns();
    });
    for (int i = 0; i < workers_; ++i) threads_.emplace_back([this] { convertRuns(); });
  } catch (const std::system_error&) {
    // No more threads to be had (EAGAIN): those started do; with no worker, none is kept.
    if (threads_.size() < 2) {
      joinAll();
      return false;
    }
  }
  return true;
}

void ConversionPipeline::joinAll() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  toConvert_.notify_all();
  toWrite_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  // Signals that came meanwhile are taken now, by the calling thread.
  threads_.clear();
  if (std::exchange(signalsBlocked_, false))
    ::pthread_sigmask(SIG_SETMASK, &callerSignals_, nullptr);
}

void ConversionPipeline::stop() {
  joinAll();
  if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

void ConversionPipeline::fail(std::exception_ptr thrown) {
  if (!thrown_) thrown_ = std::move(thrown);
  failed_ = true;
  toConvert_.notify_all();
  toWrite_.notify_all();
  toTell_.notify_all();
}

PipelineRun* ConversionPipeline::freeRun() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (free_.empty()) return nullptr;
  PipelineRun* const run = free_.back();
  free_.pop_back();
  return run;
}

void ConversionPipeline::submit(PipelineRun& run) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    run.ready_ = false;
    converting_.push_back(&run);
    inOrder_.push_back(&run);
    ++onTheirWay_;
  }
  toConvert_.notify_one();
}

PipelineRun* ConversionPipeline::written(bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (wait) {
    toTell_.wait(lock, [&] { return !written_.empty() || failed_ || onTheirWay_ == 0; });
  }
  if (written_.empty()) return nullptr;
  PipelineRun* const run = written_.front();
  written_.pop_front();
  --onTheirWay_;
  return run;
}

void ConversionPipeline::release(PipelineRun& run) {
  // After a line far longer than a block, the memory goes back.
  if (run.input.capacity() > 4 * blockSize_) run.input.reset();
  run.lines = {};
  const std::lock_guard<std::mutex> lock(mutex_);
  free_.push_back(&run);
}

bool ConversionPipeline::idle() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return onTheirWay_ == 0;
}

bool ConversionPipeline::failed() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

void ConversionPipeline::convertRuns() {
  std::optional<LineScanner> scanner;  // each thread its own
  try {
    scanner.emplace();
  } catch (...) {
    // Out of memory before the first run: thrown again on the caller's thread, as below.
    const std::lock_guard<std::mutex> lock(mutex_);
    fail(std::current_exception());
    return;
  }
  for (;;) {
    PipelineRun* run = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      toConvert_.wait(lock, [&] { return stopping_ || failed_ || !converting_.empty(); });
      if (stopping_ || failed_) return;
      run = converting_.front();
      converting_.pop_front();
    }
    try {
      run->converted.clear();
      format_.convertRun(run->lines, *scanner, run->converted);
    } catch (...) {
      // Out of memory, most likely: the caller's thread throws it again.
      const std::lock_guard<std::mutex> lock(mutex_);
      fail(std::current_exception());
      return;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    run->ready_ = true;
    if (inOrder_.front() == run) toWrite_.notify_one();
  }
}

void ConversionPipeline::writeRuns() {
  for (;;) {
    PipelineRun* run = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      toWrite_.wait(lock, [&] {
        return stopping_ || failed_ || (!inOrder_.empty() && inOrder_.front()->ready_);
      });
      if (stopping_ || failed_) return;
      run = inOrder_.front();
      inOrder_.pop_front();
    }
    bool appended = false;
    std::exception_ptr thrown;
    try {
      appended = file_.append(run->converted);
    } catch (...) {
      thrown = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!appended) {
      // The import file keeps the errno for its commit() to tell.
      fail(std::move(thrown));
      return;
    }
    written_.push_back(run);
    toTell_.notify_one();
  }
}

}  // namespace sorvelin
