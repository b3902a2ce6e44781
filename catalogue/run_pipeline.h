#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "process_signals.h"

namespace sorvelin {

// A run of catalogue lines on its way through a RunPipeline; a job's runs derive from it.
struct PipelineRun {
  virtual ~PipelineRun() = default;

 private:
  friend class RunPipeline;
  std::uint64_t order_ = 0;  // place among the runs of one process() call
};

// What a RunPipeline does with each run: the job's own, it keeps the state of one source.
class RunJob {
 public:
  virtual ~RunJob() = default;

  // Takes the next run of the source into `run`, in order, one thread at a time; false when
  // the source has no more. Cheap work (where the run lies) or all of the reading.
  virtual bool claim(PipelineRun& run) = 0;
  // Does the run's work (reads what claim() only placed, converts or searches), on any
  // worker, runs side by side.
  virtual void work(PipelineRun& run) = 0;
  // Called on the calling thread once it wants no more runs told, before the pipeline waits for
  // the runs on their way: work that waits for its turn is to wait no more.
  virtual void dropping() {}
  // Whether write() is to be called; it then runs on a thread of its own.
  virtual bool writes() const { return false; }
  // Writes the run's result, in order, on the writer thread; false when it failed, and no
  // later run is written.
  virtual bool write(PipelineRun&) { return true; }
};

// Reading, working and writing runs on threads of its own, each run told back to the calling
// thread in order: nothing the user sees happens on the other threads. It holds a fixed number
// of runs, so that its memory stays bounded however large the source. Its threads outlive one
// process() call and serve the next, with the same kind of runs.
class RunPipeline {
 public:
  // How a process() call ended.
  enum class End {
    kDone,     // every run the job claimed was told
    kStopped,  // `tell` returned false: the runs after were dropped
    kFailed,   // a write failed or a work threw: runs before it are told, stop() throws it
  };
  using MakeRun = std::function<std::unique_ptr<PipelineRun>()>;

  // `workers` threads, and a writer when `writer`; `runs` > `workers` runs made by `makeRun`.
  // The ending signals from outside go to the writer, else to the calling thread. With no
  // worker, the calling thread does each run itself, writer or not.
  RunPipeline(int workers, bool writer, std::size_t runs, const MakeRun& makeRun);
  RunPipeline(const RunPipeline&) = delete;
  RunPipeline& operator=(const RunPipeline&) = delete;
  // Stops and joins the threads.
  ~RunPipeline();

  // Starts the threads; false, with none left running, when the system gives not even one
  // worker (and the writer) of those asked for.
  bool start();

  // Has the threads do `job` with every run it claims, and calls `tell` with each on the
  // calling thread, in the order claimed, once its work (and write) is done; `tell` returns
  // false to stop. Returns once no run of `job` is in the pipeline any more. `job`'s writes()
  // is that of the pipeline.
  End process(RunJob& job, const std::function<bool(PipelineRun&)>& tell);

  // Stops and joins the threads, and then throws again what a work threw.
  void stop();

 private:
  End processHere(RunJob& job, const std::function<bool(PipelineRun&)>& tell);
  void workRuns();
  void writeRuns();
  void fail(std::exception_ptr thrown);  // with mutex_ held
  void joinAll();
  bool mayClaim() const;  // with mutex_ held

  const int workers_;
  const bool writer_;
  std::vector<std::unique_ptr<PipelineRun>> runs_;

  mutable std::mutex mutex_;
  std::condition_variable toWork_;   // a run free to claim, or the end
  std::condition_variable toWrite_;  // the next run in order worked, or the end
  std::condition_variable toTell_;   // the next run in order done, or a failure
  std::mutex claiming_;              // one claim at a time, and in order
  std::vector<PipelineRun*> free_;
  RunJob* job_ = nullptr;  // the job of the process() call, while it runs
  bool claimedAll_ = false;
  bool dropping_ = false;  // the process() call wants no more runs
  std::uint64_t claimed_ = 0;
  std::uint64_t written_ = 0;  // runs written, in order
  std::uint64_t told_ = 0;
  std::size_t working_ = 0;                       // claimed, not yet worked
  std::map<std::uint64_t, PipelineRun*> worked_;  // worked, by order, not yet written
  std::map<std::uint64_t, PipelineRun*> done_;    // to tell, by order
  bool writing_ = false;                          // the writer holds a run
  bool stopping_ = false;
  bool failed_ = false;
  std::exception_ptr thrown_;
  std::vector<std::thread> threads_;
  std::optional<ThreadGroupSignals> signals_;
};

}  // namespace sorvelin
