#include "run_pipeline.h"

#include <malloc.h>

#include <system_error>
#include <utility>

namespace sorvelin {
namespace {

// Has every thread allocate from the malloc arenas the process has. A thread of its own would
// otherwise get an arena of its own on its first allocation, each reserving 64 MiB of address
// space however little it holds: under an address-space limit (ulimit -v) that the work fits
// in on one thread, the workers' arenas could take the room its runs need. The threads
// allocate next to nothing once their runs have grown, so sharing costs them no time.
void shareMallocArenas() {
#ifdef M_ARENA_MAX
  static const bool shared = (::mallopt(M_ARENA_MAX, 1), true);
  (void)shared;
#endif
}

}  // namespace

RunPipeline::RunPipeline(int workers, bool writer, std::size_t runs, const MakeRun& makeRun)
    : workers_(workers), writer_(writer) {
  for (std::size_t i = 0; i < runs; ++i) {
    runs_.push_back(makeRun());
    free_.push_back(runs_.back().get());
  }
}

RunPipeline::~RunPipeline() { joinAll(); }

bool RunPipeline::start() {
  if (workers_ == 0) return true;
  shareMallocArenas();
  // A writer takes the signals that end the process, between or within its writes, as a
  // conversion on one thread takes them: their handler removes the temporary file while
  // nothing else writes to it. Without one, the calling thread takes them.
  signals_.emplace(writer_ ? SignalTaker::kOne : SignalTaker::kCaller);
  try {
    if (writer_) {
      threads_.emplace_back([this] {
        ThreadGroupSignals::takeEndingSignals();
        writeRuns();
      });
    }
    for (int i = 0; i < workers_; ++i) threads_.emplace_back([this] { workRuns(); });
  } catch (const std::system_error&) {
    // No more threads to be had (EAGAIN): those started do; with no worker, none is kept.
    if (threads_.size() < (writer_ ? 2u : 1u)) {
      joinAll();
      return false;
    }
  }
  signals_->threadsStarted();
  return true;
}

void RunPipeline::joinAll() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  toWork_.notify_all();
  toWrite_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  // Signals that came meanwhile are taken now, by the calling thread.
  signals_.reset();
}

void RunPipeline::stop() {
  joinAll();
  if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

void RunPipeline::fail(std::exception_ptr thrown) {
  if (!thrown_) thrown_ = std::move(thrown);
  failed_ = true;
  toWork_.notify_all();
  toWrite_.notify_all();
  toTell_.notify_all();
}

bool RunPipeline::mayClaim() const {
  return job_ && !claimedAll_ && !dropping_ && !failed_ && !free_.empty();
}

RunPipeline::End RunPipeline::processHere(RunJob& job,
                                          const std::function<bool(PipelineRun&)>& tell) {
  PipelineRun& run = *runs_.front();
  for (;;) {
    try {
      if (!job.claim(run)) return End::kDone;
      job.work(run);
      if (writer_ && !job.write(run)) {
        failed_ = true;
        return End::kFailed;
      }
    } catch (...) {
      fail(std::current_exception());
      return End::kFailed;
    }
    if (!tell(run)) return End::kStopped;
  }
}

RunPipeline::End RunPipeline::process(RunJob& job, const std::function<bool(PipelineRun&)>& tell) {
  if (workers_ == 0) return failed_ ? End::kFailed : processHere(job, tell);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) return End::kFailed;
    job_ = &job;
    claimedAll_ = dropping_ = false;
    claimed_ = written_ = told_ = 0;
  }
  toWork_.notify_all();
  End end = End::kDone;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    toTell_.wait(lock, [&] {
      return done_.contains(told_) || failed_ || (claimedAll_ && told_ == claimed_);
    });
    const auto next = done_.find(told_);
    if (next == done_.end()) {
      end = failed_ ? End::kFailed : End::kDone;
      break;
    }
    PipelineRun* const run = next->second;
    done_.erase(next);
    ++told_;
    lock.unlock();
    const bool goOn = tell(*run);
    lock.lock();
    free_.push_back(run);
    if (!goOn) {
      end = End::kStopped;
      break;
    }
    toWork_.notify_one();
  }
  // The runs still on their way are dropped once their threads let them go.
  dropping_ = true;
  lock.unlock();
  job.dropping();
  lock.lock();
  toWrite_.notify_all();
  toTell_.wait(lock, [&] { return working_ == 0 && !writing_; });
  for (auto* held : {&worked_, &done_}) {
    for (const auto& [order, run] : *held) free_.push_back(run);
    held->clear();
  }
  job_ = nullptr;
  return end;
}

void RunPipeline::workRuns() {
  for (;;) {
    PipelineRun* run = nullptr;
    RunJob* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      toWork_.wait(lock, [&] { return stopping_ || mayClaim(); });
      if (stopping_) return;
      run = free_.back();
      free_.pop_back();
      job = job_;
      ++working_;
    }
    bool claimed = false;
    std::exception_ptr thrown;
    {
      const std::lock_guard<std::mutex> claiming(claiming_);
      bool ended = false;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        ended = claimedAll_ || dropping_ || failed_;
      }
      try {
        claimed = !ended && job->claim(*run);
      } catch (...) {
        thrown = std::current_exception();
      }
      const std::lock_guard<std::mutex> lock(mutex_);
      if (claimed) run->order_ = claimed_++;
      if (!claimed && !thrown && !ended) claimedAll_ = true;
    }
    if (claimed) {
      try {
        job->work(*run);
      } catch (...) {
        // Out of memory, most likely: the calling thread throws it again.
        thrown = std::current_exception();
      }
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    --working_;
    if (thrown) fail(std::move(thrown));
    if (!claimed || failed_) {
      free_.push_back(run);
      toTell_.notify_all();
      continue;
    }
    if (writer_) {
      worked_.emplace(run->order_, run);
      if (run->order_ == written_) toWrite_.notify_one();
    } else {
      done_.emplace(run->order_, run);
    }
    toTell_.notify_all();
  }
}

void RunPipeline::writeRuns() {
  for (;;) {
    PipelineRun* run = nullptr;
    RunJob* job = nullptr;
    bool dropped = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      toWrite_.wait(lock, [&] { return stopping_ || (!failed_ && worked_.contains(written_)); });
      if (stopping_) return;
      const auto next = worked_.find(written_);
      run = next->second;
      worked_.erase(next);
      job = job_;
      dropped = dropping_;
      writing_ = true;
    }
    bool wrote = dropped;
    std::exception_ptr thrown;
    if (!dropped) {
      try {
        wrote = job->write(*run);
      } catch (...) {
        thrown = std::current_exception();
      }
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    writing_ = false;
    if (!wrote) {
      // The job keeps what it needs to tell the failure.
      fail(std::move(thrown));
      free_.push_back(run);
      continue;
    }
    done_.emplace(run->order_, run);
    ++written_;
    toTell_.notify_all();
  }
}

}  // namespace sorvelin
