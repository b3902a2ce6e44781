#include "catalogue_walk.h"

#include <cerrno>
#include <string>

#include "message_texts.h"
#include "system_error.h"

namespace sorvelin {
namespace {

// The warning for a file whose reading stopped early.
std::string readProblemText(const QuotedName& name, const FileReadEnd& end) {
  const std::string reason =
      end.lineTooLong ? lineTooLongText(end.maxLineBytes) : systemErrorText(end.error);
  return cannotReadCatalogueText(name, end.lines, reason);
}

// Whether a failure to open or read a file comes from the process or the machine, so that any
// other file would fail alike.
bool endsTheRun(int errnum) { return errnum == EMFILE || errnum == ENFILE || errnum == ENOMEM; }

// Reports `text`, as an error when `failed`; returns `failed`.
bool report(MessageBox& messages, const std::string& text, bool failed) {
  if (failed) {
    messages.error(text);
  } else {
    messages.warning(text);
  }
  return failed;
}

// The bytes the files of `list` after `startIndex` hold now.
std::uint64_t bytesToWalk(const CatalogueList& list, int startIndex, CatalogueOpener& opener) {
  std::uint64_t total = 0;
  for (int index = startIndex + 1; index < list.count(); ++index)
    total += opener.sizeOf(list.nameAt(index));
  return total;
}

}  // namespace

WalkEnd readRuns(OpenedCatalogue& file, const RunStep& onRun, const WalkOptions& options) {
  CatalogueReader& reader = file.reader;
  RunOrigin origin{file.name};
  std::string_view lineRun;
  while (reader.nextRun(lineRun)) {
    origin.walkDone = file.walkBefore + reader.position();
    if (!onRun(lineRun, origin)) return WalkEnd::kStopped;
    if (options.progress) options.progress->advance(origin.walkDone);
    if (stopRequested(options)) return WalkEnd::kCancelled;
  }
  return WalkEnd::kDone;
}

WalkEnd walkCatalogueRuns(CatalogueList& list, int startIndex, MessageBox& messages,
                          const RunStep& onRun, const WalkOptions& options) {
  return walkCatalogueFiles(
      list, startIndex, messages,
      [&](OpenedCatalogue& file) { return readRuns(file, onRun, options); }, options);
}

FileReadEnd readEndOf(const CatalogueReader& reader) {
  return {reader.readError(), reader.lineTooLong(), reader.maxLineBytes(), reader.linesHandedOut(),
          reader.position()};
}

std::string takeEntry(CatalogueList& list, int index, const WalkOptions& options) {
  list.select(index);
  std::string name = list.selectedName();
  if (options.progress) options.progress->enterFile(name);
  return name;
}

EntryOpening openEntry(const std::string& name, const WalkOptions& options) {
  CatalogueOpener& opener = options.opener ? *options.opener : workingFolderCatalogues();
  EntryOpening opening;
  opening.source = opener.open(name, opening.errnum);
  // Reading it would read the results written meanwhile, and more of them, without end.
  if (opening.source && options.output && opening.source->file() == *options.output) {
    opening.source.reset();
    opening.isOutput = true;
  }
  return opening;
}

WalkEnd reportUnread(MessageBox& messages, const std::string& name, const EntryOpening& opening) {
  if (opening.isOutput) {
    messages.warning(cannotReadCatalogueText(messages.quotedName(name), 0, kInputIsOutputText));
    return WalkEnd::kDone;
  }
  return report(messages, cannotReadCatalogueText(messages.quotedName(name), opening.errnum),
                endsTheRun(opening.errnum))
             ? WalkEnd::kFailed
             : WalkEnd::kDone;
}

WalkEnd reportReadEnd(MessageBox& messages, const std::string& name, const FileReadEnd& read) {
  if (read.error == 0) return WalkEnd::kDone;
  // A line too long for the limit is the file's own, though it is told as ENOMEM.
  const bool failed = !read.lineTooLong && endsTheRun(read.error);
  return report(messages, readProblemText(messages.quotedName(name), read), failed)
             ? WalkEnd::kFailed
             : WalkEnd::kDone;
}

WalkEnd walkCatalogueFiles(CatalogueList& list, int startIndex, MessageBox& messages,
                           const FileStep& onFile, const WalkOptions& options,
                           const EntriesStep* onEntries) {
  CatalogueOpener& opener = options.opener ? *options.opener : workingFolderCatalogues();
  WalkProgress* const progress = options.progress;
  if (progress) progress->begin(bytesToWalk(list, startIndex, opener));

  std::uint64_t walkDone = 0;
  int resumedAt = -1;  // where the entries step last handed the walk back its entries
  for (int index = startIndex + 1, count = 0; index < (count = list.count()); ++index) {
    if (onEntries && index != resumedAt) {
      const int before = index;
      if (const WalkEnd end = (*onEntries)(index, count, walkDone); end != WalkEnd::kDone)
        return end;
      if (index != before) {
        // The count is read anew before the walk takes the entry it goes on with.
        resumedAt = index--;
        continue;
      }
    }
    if (stopRequested(options)) return WalkEnd::kCancelled;
    const std::string name = takeEntry(list, index, options);
    EntryOpening opening = openEntry(name, options);
    if (!opening.source) {
      if (reportUnread(messages, name, opening) == WalkEnd::kFailed) return WalkEnd::kFailed;
      continue;
    }
    CatalogueReader reader(std::move(opening.source), options.blockSize, options.maxLineBytes);
    OpenedCatalogue file{reader, name, walkDone, std::nullopt};
    if (const WalkEnd end = onFile(file); end != WalkEnd::kDone) return end;
    const FileReadEnd read = file.readElsewhere ? *file.readElsewhere : readEndOf(reader);
    walkDone += read.position;
    if (reportReadEnd(messages, name, read) == WalkEnd::kFailed) return WalkEnd::kFailed;
  }
  return WalkEnd::kDone;
}

}  // namespace sorvelin
