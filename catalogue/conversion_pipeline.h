#pragma once

#include <signal.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "converted_run.h"
#include "import_file.h"
#include "import_format.h"
#include "run_buffer.h"

namespace sorvelin {

// A run of catalogue lines on its way through a ConversionPipeline.
struct PipelineRun {
  RunBuffer input;             // holds the run, and is the reader's block while it reads
  std::string_view lines;      // the run, in `input`
  std::uint64_t fileDone = 0;  // bytes of its file read, up to the end of the run
  ConvertedRun converted;      // its import lines and what is to be told of them

 private:
  friend class ConversionPipeline;
  bool ready_ = false;  // converted, to be written
};

// Converts runs of catalogue lines on worker threads and appends their import lines to an
// import file on a writer thread, in the order the runs were handed on. The thread that feeds
// it takes the runs back, written, in that same order, and tells what they hold: nothing the
// user sees happens on the other threads. It holds a fixed number of runs, so that its memory
// stays bounded however large the files.
class ConversionPipeline {
 public:
  // `workers` >= 1 threads convert with `format`; at most `runs` > `workers` + 1 runs of about
  // `blockSize` bytes are held.
  ConversionPipeline(const ImportFormat& format, ImportFile& file, int workers, std::size_t runs,
                     std::size_t blockSize);
  ConversionPipeline(const ConversionPipeline&) = delete;
  ConversionPipeline& operator=(const ConversionPipeline&) = delete;
  // Stops and joins the threads.
  ~ConversionPipeline();

  // Starts the threads; false, with none left running, when the system gives not even the
  // writer and one worker.
  bool start();

  // A free run to read into, or null while every run is on its way.
  PipelineRun* freeRun();
  // Hands `run` on, to be converted and then written after every run handed on before it.
  void submit(PipelineRun& run);
  // The earliest run written and not yet taken back. With `wait`, waits for it while runs are
  // on their way; null when there is none, and after a failure once the runs written before
  // it are taken.
  PipelineRun* written(bool wait);
  // Gives `run`, taken back or never handed on, to the free ones.
  void release(PipelineRun& run);
  // Whether every run handed on has been taken back.
  bool idle() const;
  // Whether a write or a conversion failed: no later run is written then.
  bool failed() const;

  // Stops and joins the threads, leaving the runs not yet written unwritten, and then throws
  // again what a thread threw. The import file is the caller's alone afterwards.
  void stop();

 private:
  void convertRuns();
  void writeRuns();
  void fail(std::exception_ptr thrown);  // with mutex_ held
  void joinAll();

  const ImportFormat& format_;
  ImportFile& file_;
  const int workers_;
  const std::size_t blockSize_;
  std::vector<std::unique_ptr<PipelineRun>> runs_;

  mutable std::mutex mutex_;
  std::condition_variable toConvert_;  // a run to convert, or the end
  std::condition_variable toWrite_;    // the next run in order converted, or the end
  std::condition_variable toTell_;     // a run written, or a failure
  std::vector<PipelineRun*> free_;
  std::deque<PipelineRun*> converting_;  // handed on, not yet taken by a worker
  std::deque<PipelineRun*> inOrder_;     // handed on, not yet written, in order
  std::deque<PipelineRun*> written_;     // written, not yet taken back
  std::size_t onTheirWay_ = 0;           // handed on, not yet taken back
  bool stopping_ = false;
  bool failed_ = false;
  std::exception_ptr thrown_;
  std::vector<std::thread> threads_;
  sigset_t callerSignals_{};  // the calling thread's mask before start()
  bool signalsBlocked_ = false;
};

}  // namespace sorvelin
