#include "line_search.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "found_lines.h"
#include "positioned_run.h"
#include "run_pipeline.h"
#include "usable_processors.h"

namespace sorvelin {
namespace {

// More threads read no faster: the kernel's copies into them contend (measured).
constexpr int kMostSearchWorkers = 8;
// Runs on their way for each worker, so that one the system holds up a while keeps the others
// waiting for few (measured on the rare text: 3 took a third longer than 8); the lines found
// in them are held to the search options' foundBytesAhead.
constexpr std::size_t kRunsPerWorker = 8;
// The fewest files from an entry on that are searched in spans side by side.
constexpr int kLeastSpannedFiles = 8;
// The least a positioned run holds: its first line start is told by the two bytes before it.
constexpr std::size_t kLeastRunBytes = 16;

// How many threads read and search the runs of a large file: on one processor none, the
// calling thread reading them itself; and under an address-space limit no more than fit.
int searchWorkersFor(const SearchOptions& search) {
  if (search.workers >= 0) return search.workers;
  const int processors = usableProcessors();
  if (processors < 2) return 0;
  // Its buffer and the lines it finds in a run, and the lines that wait to be appended.
  const std::uint64_t run = std::uint64_t(search.runBytes);
  return threadsWithin(std::min(processors, kMostSearchWorkers), search.foundBytesAhead,
                       threadStackBytes() + 2 * run, processMemoryBounds());
}

// Each worker reads into a buffer of its own, which stays in its caches from one run to the
// next: the kernel's copy into it is half again as fast as into one another thread used last.
PlacedBuffer& workerBuffer(std::size_t runBytes) {
  thread_local PlacedBuffer buffer;
  // After a line far longer than a run, the memory goes back.
  if (buffer.capacity() > 4 * runBytes + (1u << 20)) buffer.reset();
  return buffer;
}

// Keeps the lines of `lines` that hold `pattern` in `found`, and returns how many lines it has.
std::uint64_t searchLines(const PositionedRun& read, const SearchPattern& pattern,
                          FoundLines& found, bool mayRefer) {
  const std::uint64_t lineEnds = forEachMatchingLine(
      read.lines, pattern, [&](std::string_view line) { found.keep(line, mayRefer); });
  return lineEnds + (read.lastLineOpen ? 1 : 0);
}

// A run of a catalogue file being read and searched.
struct FileRun {
  RunPlace place;
  PositionedRun read;       // how its reading ended; its lines are gone once it is searched
  std::uint64_t lines = 0;  // its lines, counted as it is searched
  FoundLines found;
  PlacedBuffer held;         // the buffer its long lines found stand in, when it has one
  std::size_t budgeted = 0;  // the memory of its lines, as its job's budget counts it
};

// What a worker learnt of one file of a span.
struct SpannedFile {
  bool large = false;    // to be searched in runs: the span ends before it
  bool unread = false;   // not opened, or the output (as `opening` tells)
  EntryOpening opening;  // without its source
  FileReadEnd read;
  std::size_t rowsEnd = 0;  // the lines found of the span up to the end of the file
};

// Files of a walk, side by side, about a run's worth together.
struct SpanRun {
  std::size_t first = 0;  // the first file, as an index into the names
  std::size_t count = 0;
  std::vector<SpannedFile> files;  // up to the first large one
  FoundLines found;
  std::size_t budgeted = 0;  // the memory of its lines, as its job's budget counts it
};

// What the search's pipeline holds: a run of a large file, or a span of small ones.
struct SearchOrSpanRun : PipelineRun {
  FileRun file;
  SpanRun span;
};

// Places a large file's runs one after the other; they are read and searched side by side.
class FileSearchJob : public RunJob {
 public:
  FileSearchJob(const ByteSource& source, std::uint64_t sizeAtStart, const WalkOptions& options,
                const SearchOptions& search, const SearchPattern& pattern)
      : source_(source),
        sizeAtStart_(sizeAtStart),
        runBytes_(std::max(search.runBytes, kLeastRunBytes)),
        maxLineBytes_(options.maxLineBytes),
        pattern_(pattern),
        next_(source.startOffset()),
        nextToTell_(source.startOffset()),
        budget_(search.foundBytesAhead) {}

  // A run reads on for a long line only once every run before it is told, so that no more
  // than one long line at a time waits in the runs to be appended (the next run to be told
  // never waits, so the runs always move on).
  void waitForTurn(std::uint64_t start) {
    std::unique_lock<std::mutex> lock(turnMutex_);
    turnChanged_.wait(lock, [&] { return start <= nextToTell_; });
  }
  // Called as the run that starts at `start` has been told.
  void told(std::uint64_t start) {
    {
      const std::lock_guard<std::mutex> lock(turnMutex_);
      nextToTell_ = start + runBytes_;
    }
    turnChanged_.notify_all();
  }
  void dropping() override {
    {
      const std::lock_guard<std::mutex> lock(turnMutex_);
      nextToTell_ = std::numeric_limits<std::uint64_t>::max();
    }
    turnChanged_.notify_all();
    budget_.drop();
  }
  // Called as `run`'s lines have been appended: their memory goes back.
  void appended(FileRun& run) {
    budget_.release(run.budgeted);
    run.found.clear();
    run.held.reset();
  }

  bool claim(PipelineRun& pipelineRun) override {
    if (placedLast_) return false;
    budget_.waitForRoom();
    auto& run = static_cast<SearchOrSpanRun&>(pipelineRun).file;
    run.place = {next_, runBytes_, next_ + runBytes_ >= sizeAtStart_};
    placedLast_ = run.place.last;
    next_ += runBytes_;
    return true;
  }
  void work(PipelineRun& pipelineRun) override {
    auto& run = static_cast<SearchOrSpanRun&>(pipelineRun).file;
    // The lines found are copied out, so that the worker's buffer is free for its next run at
    // once; a long line is not, the run taking the buffer with it.
    PlacedBuffer& buffer = workerBuffer(runBytes_);
    run.held.reset();
    run.read = readRunAt(source_, run.place, sizeAtStart_, maxLineBytes_, buffer,
                         [&] { waitForTurn(run.place.start); });
    run.found.clear();
    run.lines = searchLines(run.read, pattern_, run.found, true);
    run.read.lines = {};
    if (run.found.refers()) run.held.swap(buffer);
    run.budgeted = run.found.heldBytes() + run.held.capacity();
    budget_.add(run.budgeted);
  }

 private:
  const ByteSource& source_;
  const std::uint64_t sizeAtStart_;
  const std::size_t runBytes_;
  const std::size_t maxLineBytes_;
  const SearchPattern& pattern_;
  std::uint64_t next_;
  bool placedLast_ = false;
  std::mutex turnMutex_;
  std::condition_variable turnChanged_;
  std::uint64_t nextToTell_;  // where the next run to be told starts, or the end
  FoundBytesBudget budget_;
};

// Searches `file` in runs through `pipeline`, appending the lines found in order, and tells
// the walk how its reading ended; later runs are dropped after one whose reading failed.
WalkEnd searchInParallel(OpenedCatalogue& file, RunPipeline& pipeline, const SearchPattern& pattern,
                         ResultList& results, const WalkOptions& options,
                         const SearchOptions& search) {
  const ByteSource& source = file.reader.source();
  FileSearchJob job(source, file.reader.sizeAtStart(), options, search, pattern);
  FileReadEnd read{0, false, options.maxLineBytes, 0, source.startOffset()};
  bool cancelled = false;
  const RunPipeline::End end = pipeline.process(job, [&](PipelineRun& pipelineRun) {
    auto& run = static_cast<SearchOrSpanRun&>(pipelineRun).file;
    run.found.appendTo(results, 0, run.found.size());
    read.lines += run.lines;
    read.position = std::max(read.position, run.read.end);
    job.told(run.place.start);
    job.appended(run);
    if (run.read.error != 0) {
      read.error = run.read.error;
      read.lineTooLong = run.read.lineTooLong;
      return false;
    }
    if (options.progress) options.progress->advance(file.walkBefore + read.position);
    cancelled = stopRequested(options);
    return !cancelled;
  });
  file.readElsewhere = read;
  if (cancelled) return WalkEnd::kCancelled;
  // What a thread threw is thrown again once the pipeline stops.
  return end == RunPipeline::End::kFailed ? WalkEnd::kStopped : WalkEnd::kDone;
}

// Hands the files of a walk, from one entry on, to the workers in spans of about a run: a
// worker opens, reads and searches each file of its span, and ends it before a file large
// enough to be searched in runs.
class SpanSearchJob : public RunJob {
 public:
  // At most this many files a span.
  static constexpr std::size_t kMostFiles = 4096;

  SpanSearchJob(const std::vector<std::string>& names, std::size_t first, std::uint64_t large,
                const WalkOptions& options, const SearchOptions& search,
                const SearchPattern& pattern)
      : names_(names),
        next_(first),
        large_(large),
        runBytes_(std::max(search.runBytes, kLeastRunBytes)),
        options_(options),
        pattern_(pattern),
        budget_(search.foundBytesAhead) {}

  void dropping() override { budget_.drop(); }
  // Called as `run`'s lines have been appended, or dropped: their memory goes back.
  void appended(SpanRun& run) {
    budget_.release(run.budgeted);
    run.found.clear();
  }

  bool claim(PipelineRun& pipelineRun) override {
    if (next_ >= names_.size()) return false;
    budget_.waitForRoom();
    auto& run = static_cast<SearchOrSpanRun&>(pipelineRun).span;
    // As many files as make about a run, by the sizes seen so far.
    const std::uint64_t files = filesSeen_.load(std::memory_order_relaxed);
    const std::uint64_t bytes = bytesSeen_.load(std::memory_order_relaxed);
    const std::uint64_t wanted =
        files == 0 ? 1 : runBytes_ * files / std::max<std::uint64_t>(bytes, 1);
    run.first = next_;
    run.count = std::min<std::size_t>(
        {std::max<std::uint64_t>(wanted, 1), kMostFiles, names_.size() - next_});
    next_ += run.count;
    return true;
  }
  void work(PipelineRun& pipelineRun) override {
    auto& run = static_cast<SearchOrSpanRun&>(pipelineRun).span;
    run.files.clear();
    run.found.clear();
    for (std::size_t i = run.first; i < run.first + run.count; ++i) {
      SpannedFile& file = run.files.emplace_back();
      file.opening = openEntry(names_[i], options_);
      if (!file.opening.source) {
        file.unread = true;
      } else {
        searchFile(std::move(file.opening.source), file, run.found);
      }
      file.rowsEnd = run.found.size();
      if (file.large) break;
    }
    run.budgeted = run.found.heldBytes();
    budget_.add(run.budgeted);
  }

 private:
  void searchFile(std::unique_ptr<ByteSource> source, SpannedFile& file, FoundLines& found) {
    std::uint64_t size = 0;
    const bool sized = source->sized() && source->sizeAtOpen(size);
    filesSeen_.fetch_add(1, std::memory_order_relaxed);
    bytesSeen_.fetch_add(size, std::memory_order_relaxed);
    if (sized && source->readsAt() && size >= large_) {
      file.large = true;
      return;
    }
    // Read whole by position, unless a line could be longer than the limit: the reader tells
    // that as the walk does.
    if (sized && source->readsAt() && size <= options_.maxLineBytes) {
      const RunPlace whole{source->startOffset(), size, true};
      const PositionedRun read =
          readRunAt(*source, whole, size, options_.maxLineBytes, workerBuffer(runBytes_));
      file.read = {read.error, read.lineTooLong, options_.maxLineBytes,
                   searchLines(read, pattern_, found, false), read.end};
      return;
    }
    CatalogueReader reader(std::move(source), options_.blockSize, options_.maxLineBytes);
    for (std::string_view lineRun; reader.nextRun(lineRun);) {
      forEachMatchingLine(lineRun, pattern_,
                          [&](std::string_view line) { found.keep(line, false); });
    }
    file.read = readEndOf(reader);
  }

  const std::vector<std::string>& names_;
  std::size_t next_;
  const std::uint64_t large_;
  const std::size_t runBytes_;
  const WalkOptions& options_;
  const SearchPattern& pattern_;
  std::atomic<std::uint64_t> filesSeen_{0};
  std::atomic<std::uint64_t> bytesSeen_{0};
  FoundBytesBudget budget_;
};

// Tells the files of spans in order as the walk tells its files: each selected and named to
// the progress in turn, its lines appended, its problems reported.
class SpanTeller {
 public:
  SpanTeller(CatalogueList& list, MessageBox& messages, ResultList& results,
             const WalkOptions& options, int base, std::uint64_t& walkDone)
      : list_(list),
        messages_(messages),
        results_(results),
        options_(options),
        base_(base),
        walkDone_(walkDone) {}

  // Tells the files of `run`; false where the walk is to take over or end.
  bool tell(const SpanRun& run) {
    std::size_t rowsBegin = 0;
    for (std::size_t i = 0; i < run.files.size(); ++i) {
      const SpannedFile& file = run.files[i];
      const int entry = base_ + static_cast<int>(run.first + i);
      if (file.large || entry >= list_.count()) return false;
      if (stopRequested(options_)) return end(WalkEnd::kCancelled);
      const std::string name = takeEntry(list_, entry, options_);
      resumeAt_ = entry + 1;
      if (file.unread) {
        if (reportUnread(messages_, name, file.opening) == WalkEnd::kFailed)
          return end(WalkEnd::kFailed);
        continue;
      }
      run.found.appendTo(results_, rowsBegin, file.rowsEnd);
      rowsBegin = file.rowsEnd;
      walkDone_ += file.read.position;
      if (options_.progress) options_.progress->advance(walkDone_);
      if (stopRequested(options_)) return end(WalkEnd::kCancelled);
      if (reportReadEnd(messages_, name, file.read) == WalkEnd::kFailed)
        return end(WalkEnd::kFailed);
    }
    return true;
  }
  // The entry the walk goes on with, and how it ends when it does not.
  int resumeAt() const { return resumeAt_; }
  WalkEnd walkEnd() const { return end_; }

 private:
  bool end(WalkEnd end) {
    end_ = end;
    return false;
  }

  CatalogueList& list_;
  MessageBox& messages_;
  ResultList& results_;
  const WalkOptions& options_;
  const int base_;
  std::uint64_t& walkDone_;
  int resumeAt_ = 0;
  WalkEnd end_ = WalkEnd::kDone;
};

}  // namespace

WalkEnd runLineSearch(CatalogueList& list, const SearchPattern& pattern, ResultList& results,
                      MessageBox& messages, WalkOptions options, const SearchOptions& search) {
  list.select(-1);
  results.clear();
  const int startIndex = list.selectedIndex();

  options.output = results.outputFile();
  const int workers = searchWorkersFor(search);
  const std::uint64_t large = 2 * std::uint64_t(std::max(search.runBytes, kLeastRunBytes));
  // Started at the first entry; it outlives none of this function.
  std::optional<RunPipeline> pipeline;
  bool parallel = true;
  const auto started = [&](RunPipeline::MakeRun makeRun) -> RunPipeline* {
    if (!pipeline && parallel) {
      const std::size_t runs = kRunsPerWorker * static_cast<std::size_t>(workers);
      pipeline.emplace(workers, false, std::max<std::size_t>(runs, 1), makeRun);
      parallel = pipeline->start();
    }
    return parallel ? &*pipeline : nullptr;
  };
  // One pipeline serves the spans of small files and the runs of large ones: its runs hold
  // either.
  const RunPipeline::MakeRun makeRun = [] { return std::make_unique<SearchOrSpanRun>(); };

  // The names of the entries from `base` on, for the workers: the list's own where it keeps
  // them fixed, else a copy.
  const std::vector<std::string>* names = list.fixedNames();
  std::vector<std::string> copiedNames;
  int base = 0;
  bool spanning = false;  // from the first entry that many files follow on
  const EntriesStep onEntries = [&](int& index, int count, std::uint64_t& walkDone) {
    if (!spanning) {
      // Spans pay only over many files, on threads.
      if (workers == 0 || count - index < kLeastSpannedFiles) return WalkEnd::kDone;
      spanning = true;
    }
    if (!names) {
      base = index;
      for (int entry = index; entry < count; ++entry) copiedNames.push_back(list.nameAt(entry));
      names = &copiedNames;
    }
    RunPipeline* const runs = started(makeRun);
    if (!runs) return WalkEnd::kDone;
    SpanSearchJob job(*names, static_cast<std::size_t>(index - base), large, options, search,
                      pattern);
    SpanTeller teller(list, messages, results, options, base, walkDone);
    const RunPipeline::End end = runs->process(job, [&](PipelineRun& pipelineRun) {
      SpanRun& run = static_cast<SearchOrSpanRun&>(pipelineRun).span;
      const bool goOn = teller.tell(run);
      job.appended(run);
      return goOn;
    });
    if (teller.walkEnd() != WalkEnd::kDone) return teller.walkEnd();
    // What a thread threw is thrown again once the pipeline stops.
    if (end == RunPipeline::End::kFailed) return WalkEnd::kStopped;
    index = std::max(index, teller.resumeAt());
    return WalkEnd::kDone;
  };
  const WalkEnd walked = walkCatalogueFiles(
      list, startIndex, messages,
      [&](OpenedCatalogue& file) {
        const CatalogueReader& reader = file.reader;
        if (reader.source().readsAt() && reader.sizeAtStart() >= large) {
          if (RunPipeline* const runs = started(makeRun))
            return searchInParallel(file, *runs, pattern, results, options, search);
        }
        return readRuns(
            file,
            [&](std::string_view lineRun, const RunOrigin&) {
              forEachMatchingLine(lineRun, pattern,
                                  [&](std::string_view line) { results.append(line); });
              return true;
            },
            options);
      },
      options, &onEntries);
  // Every thread is joined before the results are left to the caller; what one threw is
  // thrown here.
  if (pipeline) pipeline->stop();
  // Where the calling thread read runs itself, its buffer goes back.
  if (workers == 0) workerBuffer(0).reset();
  return walked;
}

}  // namespace sorvelin
