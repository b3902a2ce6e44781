#include "conversion_run.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "conversion_pipeline.h"
#include "converted_run.h"
#include "import_file.h"
#include "message_box.h"
#include "message_texts.h"
#include "usable_processors.h"

namespace sorvelin {
namespace {

constexpr int kMostWorkers = 4;

// How many threads beside the calling one convert runs: one processor is left to the reading,
// the writing and the telling, and under an address-space limit no more than it has room for.
int workersFor(const WalkOptions& options) {
  if (options.conversionWorkers >= 0) return options.conversionWorkers;
  // A run holds up to two blocks of lines and about as many converted bytes; the writer and
  // the two runs beyond the workers' come with the first worker.
  const std::uint64_t run = 4 * std::uint64_t(options.parallelBlockSize);
  const std::uint64_t stack = threadStackBytes();
  return threadsWithin(std::clamp(usableProcessors() - 1, 0, kMostWorkers), stack + 2 * run,
                       stack + run, processMemoryBounds());
}

// What a conversion tells of the runs it has converted, in walk order, on the calling thread.
class ConversionReport {
 public:
  ConversionReport(MessageBox& messages, UnconvertedLines* unconverted)
      : messages_(messages), unconvertedLines_(unconverted) {}

  void startFile() { linesBefore_ = 0; }
  // Whether the runs are to list their lines for tell().
  bool listing() const { return unconvertedLines_ != nullptr; }
  // Shows a box for each line of `run`, of the file `fileName`, that failed the bar check, and
  // passes on the lines it lists.
  void tell(std::string_view fileName, const ConvertedRun& run) {
    if (unconvertedLines_ && !run.listed.empty())
      unconvertedLines_->addRun(fileName, linesBefore_, run.listed);
    for (const std::uint64_t line : run.barCheckFailed)
      messages_.plainAboutLine(fileName, linesBefore_ + line, kBarCheckFailedText);
    unconverted_ += run.unconverted;
    linesBefore_ += run.lines;
  }
  std::uint64_t unconverted() const { return unconverted_; }

 private:
  MessageBox& messages_;
  UnconvertedLines* const unconvertedLines_;
  std::uint64_t unconverted_ = 0;
  std::uint64_t linesBefore_ = 0;  // of the file being walked, before the run
};

// Converts `file` in runs of the options' parallelBlockSize through `pipeline`, reading on
// while earlier runs are converted and written, and tells each run once it is written.
WalkEnd convertInParallel(OpenedCatalogue& file, ConversionPipeline& pipeline,
                          ConversionReport& report, const WalkOptions& options) {
  CatalogueReader& reader = file.reader;
  reader.setBlockSize(options.parallelBlockSize);
  bool reading = true;
  for (;;) {
    PipelineRun* run = pipeline.written(false);
    PipelineRun* next = nullptr;
    if (!run && reading && !pipeline.failed()) next = pipeline.freeRun();
    if (!run && !next) {
      // The runs written before a failure have been told; the commit tells the failure.
      if (pipeline.failed()) return WalkEnd::kStopped;
      // The file is done only once all of it is told, before the walk takes the next entry.
      if (!reading && pipeline.idle()) return WalkEnd::kDone;
      run = pipeline.written(true);
      if (!run) continue;
    }
    if (run) {
      report.tell(file.name, run->converted);
      const std::uint64_t done = file.walkBefore + run->fileDone;
      pipeline.release(*run);
      if (options.progress) options.progress->advance(done);
      if (stopRequested(options)) return WalkEnd::kCancelled;
      continue;
    }
    if (!reader.nextChunk(next->lines, next->input)) {
      reading = false;
      pipeline.release(*next);
      continue;
    }
    next->fileDone = reader.position();
    next->converted.listing = report.listing();
    pipeline.submit(*next);
  }
}

// The error that tells why `file`, the import file `name`, failed with `errnum`.
std::string failureText(const ImportFile& file, std::string_view name, int errnum,
                        const MessageBox& messages) {
  switch (file.failure()) {
    case ImportFile::Failure::kIncomplete:
      return cannotFinishImportText(name, errnum);
    case ImportFile::Failure::kTemporaryFolder:
      return cannotWriteTemporaryFolderText(messages.quotedName(file.temporaryFolder()), errnum);
    case ImportFile::Failure::kOtherLinks:
      return cannotWriteImportText(name, kOtherHardLinksText);
    case ImportFile::Failure::kImportFile:
      break;
  }
  return cannotWriteImportText(name, errnum);
}

}  // namespace

WalkEnd runConversion(CatalogueList& list, MessageBox& messages, const ImportFormat& format,
                      const WalkOptions& options, UnconvertedLines* unconverted) {
  list.select(-1);
  const int startIndex = list.selectedIndex();

  ImportFile importFile;
  int errnum = 0;
  if (!importFile.create(format.fileName(), errnum)) {
    messages.error(failureText(importFile, format.fileName(), errnum, messages));
    return WalkEnd::kFailed;
  }

  ConversionReport report(messages, unconverted);
  // Started at the first file large enough to give its workers runs to share; it outlives
  // none of this function, and the import file outlives it.
  const int workers = workersFor(options);
  std::optional<ConversionPipeline> pipeline;
  bool parallel = workers > 0;
  LineScanner scanner;
  ConvertedRun converted;
  converted.listing = report.listing();
  const WalkEnd walked = walkCatalogueFiles(
      list, startIndex, messages,
      [&](OpenedCatalogue& file) {
        report.startFile();
        importFile.expect(file.reader.sizeAtStart());
        if (parallel && file.reader.sizeAtStart() >= 2 * options.parallelBlockSize) {
          if (!pipeline) {
            // A run for each worker, and one being read or written beside them.
            pipeline.emplace(format, importFile, workers, static_cast<std::size_t>(workers) + 2,
                             options.parallelBlockSize);
            parallel = pipeline->start();
          }
          if (parallel) return convertInParallel(file, *pipeline, report, options);
        }
        return readChunks(
            file,
            [&](std::string_view chunk, const ChunkOrigin& origin) {
              converted.clear();
              format.convertRun(chunk, scanner, converted);
              if (!importFile.append(converted)) return false;
              report.tell(origin.fileName, converted);
              return true;
            },
            options);
      },
      options);
  // Every thread is joined before the import file is committed or discarded; what one threw
  // is thrown here.
  if (pipeline) pipeline->stop();
  // Failures are reported; the earlier import file stays, and so it does after a cancel.
  if (walked == WalkEnd::kFailed || walked == WalkEnd::kCancelled) return walked;
  // From here the conversion finishes: a stop asked for after this point is refused, so that a
  // new import file under the name always comes with its result, and a stop always leaves the
  // earlier file.
  if (options.progress && !options.progress->passPointOfNoReturn()) return WalkEnd::kCancelled;

  if (!importFile.commit(errnum)) {
    messages.error(failureText(importFile, format.fileName(), errnum, messages));
    return WalkEnd::kFailed;
  }
  if (unconverted) unconverted->allTold();
  messages.information(conversionResultText(report.unconverted()), kResultTitle);
  return walked;
}

}  // namespace sorvelin
