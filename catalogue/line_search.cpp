#include "line_search.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "positioned_run.h"
#include "run_pipeline.h"
#include "usable_processors.h"

namespace sorvelin {
namespace {

// More threads read no faster: the kernel's copies into them contend (measured).
constexpr int kMostSearchWorkers = 8;
constexpr std::size_t kRunsPerWorker = 4;
// The least a positioned run holds: its first line start is told by the two bytes before it.
constexpr std::size_t kLeastRunBytes = 16;

// How many threads read and search the runs of a large file: on one processor none, the
// calling thread reading as it appends; and under an address-space limit no more than fit.
int searchWorkersFor(const WalkOptions& options) {
  if (options.searchWorkers >= 0) return options.searchWorkers;
  const int processors = usableProcessors();
  if (processors < 2) return 0;
  // Its buffer, and the lines found of its runs.
  const std::uint64_t runs = (1 + kRunsPerWorker) * std::uint64_t(options.searchRunBytes);
  return threadsWithin(std::min(processors, kMostSearchWorkers), 0, threadStackBytes() + runs,
                       processMemoryBounds());
}

// A run of a catalogue file being read and searched.
struct SearchRun : PipelineRun {
  // Lines at least this long are not copied: the run takes the buffer they stand in.
  static constexpr std::size_t kReferredSize = 64 * 1024;

  RunPlace place;
  PositionedRun read;       // how its reading ended; its lines are gone once it is searched
  std::uint64_t lines = 0;  // its lines, counted as it is searched
  PlacedBuffer held;        // the buffer its long lines stand in, when it has one

  void clear() {
    copied_.clear();
    rows_.clear();
  }
  // Keeps `line` for the results, which stands in the worker's buffer.
  void keep(std::string_view line) {
    if (line.size() >= kReferredSize) {
      rows_.push_back({line.data(), 0, line.size()});
      return;
    }
    rows_.push_back({nullptr, copied_.size(), line.size()});
    copied_.append(line);
  }
  // Whether a line kept stands in the worker's buffer.
  bool refersToBuffer() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.referred; });
  }
  // Calls `onRow(std::string_view)` for each line kept, in order.
  template <class OnRow>
  void forEachRow(OnRow&& onRow) const {
    for (const Row& row : rows_) {
      onRow(row.referred ? std::string_view(row.referred, row.size)
                         : std::string_view(copied_).substr(row.begin, row.size));
    }
  }

 private:
  struct Row {
    const char* referred;  // where a long line stands, else null
    std::size_t begin;     // else where it begins in copied_
    std::size_t size;
  };
  std::string copied_;  // the short lines kept, one after the other
  std::vector<Row> rows_;
};

// Places a large file's runs one after the other; they are read and searched side by side.
class FileSearchJob : public RunJob {
 public:
  FileSearchJob(const ByteSource& source, std::uint64_t sizeAtStart, const WalkOptions& options,
                const std::optional<std::string>& text)
      : source_(source),
        sizeAtStart_(sizeAtStart),
        runBytes_(std::max(options.searchRunBytes, kLeastRunBytes)),
        maxLineBytes_(options.maxLineBytes),
        text_(text),
        next_(source.startOffset()) {}

  bool claim(PipelineRun& pipelineRun) override {
    if (placedLast_) return false;
    auto& run = static_cast<SearchRun&>(pipelineRun);
    run.place = {next_, runBytes_, next_ + runBytes_ >= sizeAtStart_};
    placedLast_ = run.place.last;
    next_ += runBytes_;
    return true;
  }
  void work(PipelineRun& pipelineRun) override {
    auto& run = static_cast<SearchRun&>(pipelineRun);
    // Each worker reads into a buffer of its own, which stays in its caches from one run to
    // the next: the kernel's copy into it is half again as fast as into one another thread
    // used last. The lines found are copied out, so that it is free for the next run at once;
    // a long line is not, the run taking the buffer with it.
    thread_local PlacedBuffer buffer;
    run.held.reset();
    // After a line far longer than a run, the memory goes back.
    if (buffer.capacity() > 4 * runBytes_ + (1u << 20)) buffer.reset();
    run.read = readRunAt(source_, run.place, sizeAtStart_, maxLineBytes_, buffer);
    run.clear();
    const std::string_view lines = run.read.lines;
    run.lines =
        text_ ? forEachMatchingLine(lines, *text_, [&](std::string_view line) { run.keep(line); })
              : countLineEnds(lines.data(), lines.data() + lines.size());
    if (run.read.lastLineOpen) ++run.lines;
    run.read.lines = {};
    if (run.refersToBuffer()) run.held.swap(buffer);
  }

 private:
  const ByteSource& source_;
  const std::uint64_t sizeAtStart_;
  const std::size_t runBytes_;
  const std::size_t maxLineBytes_;
  const std::optional<std::string>& text_;
  std::uint64_t next_;
  bool placedLast_ = false;
};

// Searches `file` in runs through `pipeline`, appending the lines found in order, and tells
// the walk how its reading ended; later runs are dropped after one whose reading failed.
WalkEnd searchInParallel(OpenedCatalogue& file, RunPipeline& pipeline,
                         const std::optional<std::string>& text, ResultList& results,
                         const WalkOptions& options) {
  const ByteSource& source = file.reader.source();
  FileSearchJob job(source, file.reader.sizeAtStart(), options, text);
  FileReadEnd read{0, false, options.maxLineBytes, 0, source.startOffset()};
  bool cancelled = false;
  const RunPipeline::End end = pipeline.process(job, [&](PipelineRun& pipelineRun) {
    auto& run = static_cast<SearchRun&>(pipelineRun);
    run.forEachRow([&](std::string_view line) { results.append(line); });
    read.lines += run.lines;
    read.position = std::max(read.position, run.read.end);
    run.held.reset();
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

}  // namespace

WalkEnd runLineSearch(CatalogueList& list, const SearchText& searchText, ResultList& results,
                      MessageBox& messages, WalkOptions options) {
  list.select(-1);
  results.clear();
  const int startIndex = list.selectedIndex();
  const std::optional<std::string> text = searchText.text();

  options.output = results.outputFile();
  // Started at the first file large enough to give its workers runs to share.
  const int workers = searchWorkersFor(options);
  std::optional<RunPipeline> pipeline;
  bool parallel = workers > 0;
  const std::uint64_t large = 2 * std::uint64_t(std::max(options.searchRunBytes, kLeastRunBytes));
  const WalkEnd walked = walkCatalogueFiles(
      list, startIndex, messages,
      [&](OpenedCatalogue& file) {
        const CatalogueReader& reader = file.reader;
        if (parallel && reader.source().readsAt() && reader.sizeAtStart() >= large) {
          if (!pipeline) {
            // Four runs for each worker, so that a worker the system holds up a while keeps
            // the others waiting for none (measured: 2 took a sixth longer; 8 no faster, and a
            // frequent text's lines take a third more memory).
            pipeline.emplace(workers, false, kRunsPerWorker * static_cast<std::size_t>(workers),
                             [] { return std::make_unique<SearchRun>(); });
            parallel = pipeline->start();
          }
          if (parallel) return searchInParallel(file, *pipeline, text, results, options);
        }
        return readChunks(
            file,
            [&](std::string_view chunk, const ChunkOrigin&) {
              if (text) appendMatchingLines(chunk, *text, results);
              return true;
            },
            options);
      },
      options);
  // Every thread is joined before the results are left to the caller; what one threw is
  // thrown here.
  if (pipeline) pipeline->stop();
  return walked;
}

}  // namespace sorvelin
