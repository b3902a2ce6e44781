#include "conversion.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "conversion_workers.h"
#include "converted_run.h"
#include "import_file.h"
#include "line_scan.h"
#include "message_box.h"
#include "message_texts.h"
#include "run_buffer.h"
#include "run_pipeline.h"

namespace sorvelin {
namespace {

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

// A run of catalogue lines being converted.
struct ConversionRun : PipelineRun {
  RunBuffer input;             // holds the run, and is the reader's block while it reads
  std::string_view lines;      // the run, in `input`
  std::uint64_t fileDone = 0;  // bytes of its file read, up to the end of the run
  std::optional<LineScanner> scanner;
  ConvertedRun converted;  // its import lines and what is to be told of them
};

// Reads a catalogue file's runs in order, converts them side by side and appends their import
// lines to the import file in order.
class ConversionJob : public RunJob {
 public:
  // With `listing`, each run also lists the lines it does not convert.
  ConversionJob(CatalogueReader& reader, const ImportFormat& format, ImportFile& file,
                std::size_t blockSize, bool listing)
      : reader_(reader), format_(format), file_(file), blockSize_(blockSize), listing_(listing) {}

  bool claim(PipelineRun& pipelineRun) override {
    auto& run = static_cast<ConversionRun&>(pipelineRun);
    // After a line far longer than a block, the memory goes back.
    if (run.input.capacity() > 4 * blockSize_) run.input.reset();
    if (!reader_.nextRun(run.lines, run.input)) return false;
    run.fileDone = reader_.position();
    return true;
  }
  void work(PipelineRun& pipelineRun) override {
    auto& run = static_cast<ConversionRun&>(pipelineRun);
    if (!run.scanner) run.scanner.emplace();
    run.converted.clear();
    run.converted.listing = listing_;
    format_.convertRun(run.lines, *run.scanner, run.converted);
  }
  bool writes() const override { return true; }
  // The import file keeps the errno for its commit() to tell.
  bool write(PipelineRun& run) override {
    return file_.append(static_cast<ConversionRun&>(run).converted);
  }

 private:
  CatalogueReader& reader_;
  const ImportFormat& format_;
  ImportFile& file_;
  std::size_t blockSize_;
  bool listing_;
};

// Converts `file` in runs of `blockSize` through `pipeline`, reading on while earlier runs
// are converted and written, and tells each run once it is written.
WalkEnd convertInParallel(OpenedCatalogue& file, RunPipeline& pipeline, const ImportFormat& format,
                          ImportFile& importFile, ConversionReport& report,
                          const WalkOptions& options, std::size_t blockSize) {
  file.reader.setBlockSize(blockSize);
  ConversionJob job(file.reader, format, importFile, blockSize, report.listing());
  bool cancelled = false;
  const RunPipeline::End end = pipeline.process(job, [&](PipelineRun& pipelineRun) {
    const auto& run = static_cast<ConversionRun&>(pipelineRun);
    report.tell(file.name, run.converted);
    if (options.progress) options.progress->advance(file.walkBefore + run.fileDone);
    cancelled = stopRequested(options);
    return !cancelled;
  });
  if (cancelled) return WalkEnd::kCancelled;
  // The runs written before a failure have been told; the commit tells the failure.
  return end == RunPipeline::End::kDone ? WalkEnd::kDone : WalkEnd::kStopped;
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
                      const WalkOptions& options, UnconvertedLines* unconverted,
                      const ConversionOptions& conversion) {
  list.select(-1);
  const int startIndex = list.selectedIndex();

  ImportFile importFile(conversion.temporary);
  int errnum = 0;
  if (!importFile.create(format.fileName(), errnum)) {
    messages.error(failureText(importFile, format.fileName(), errnum, messages));
    return WalkEnd::kFailed;
  }

  ConversionReport report(messages, unconverted);
  // Started at the first file large enough to give its workers runs to share; it outlives
  // none of this function, and the import file outlives it.
  const int workers = conversionWorkers(conversion);
  std::optional<RunPipeline> pipeline;
  bool parallel = workers > 0;
  LineScanner scanner;
  ConvertedRun converted;
  converted.listing = report.listing();
  const WalkEnd walked = walkCatalogueFiles(
      list, startIndex, messages,
      [&](OpenedCatalogue& file) {
        report.startFile();
        importFile.expect(file.reader.sizeAtStart());
        if (parallel && convertsInParallel(conversion, file.reader.sizeAtStart())) {
          if (!pipeline) {
            // A run for each worker, and one being read or written beside them.
            pipeline.emplace(workers, true, static_cast<std::size_t>(workers) + 2,
                             [] { return std::make_unique<ConversionRun>(); });
            parallel = pipeline->start();
          }
          if (parallel)
            return convertInParallel(file, *pipeline, format, importFile, report, options,
                                     conversion.parallelBlockSize);
        }
        return readRuns(
            file,
            [&](std::string_view lineRun, const RunOrigin& origin) {
              converted.clear();
              format.convertRun(lineRun, scanner, converted);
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
