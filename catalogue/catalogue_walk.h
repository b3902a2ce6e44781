#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "catalogue_list.h"
#include "catalogue_opener.h"
#include "catalogue_reader.h"
#include "file_identity.h"
#include "message_box.h"
#include "walk_progress.h"

namespace sorvelin {

// Where a run of lines comes from, and how far the walk has come with it.
struct RunOrigin {
  std::string_view fileName;   // bare name of the catalogue file, as the list gives it
  std::uint64_t walkDone = 0;  // bytes of every file of the walk read, up to the end of the run
};

using RunStep = std::function<bool(std::string_view lineRun, const RunOrigin& origin)>;

// How a walk ended.
enum class WalkEnd {
  kDone,       // every entry was taken
  kStopped,    // the step ended it
  kCancelled,  // its progress was asked to stop
  kFailed,     // the machine or the process could give no more (error reported)
};

// How the reading of a catalogue file ended, as the walk reports it.
struct FileReadEnd {
  int error = 0;             // as CatalogueReader::readError()
  bool lineTooLong = false;  // as CatalogueReader::lineTooLong()
  std::size_t maxLineBytes = 0;
  std::uint64_t lines = 0;     // lines handed out
  std::uint64_t position = 0;  // offset just past the last run handed out
};

// One catalogue file the walk has opened, as it hands it to a file step.
struct OpenedCatalogue {
  CatalogueReader& reader;
  std::string_view name;         // bare name, as the list gives it
  std::uint64_t walkBefore = 0;  // bytes of the files of the walk before it
  // Set by a file step that read the file other than through `reader`, such as by position.
  std::optional<FileReadEnd> readElsewhere;
};

// Reads `file` to its end, or as far as it may; returns kDone for the walk to go on with the
// next entry, else how the walk ends.
using FileStep = std::function<WalkEnd(OpenedCatalogue& file)>;

// Takes entries from `index` on itself (of `count`, the count the walk read for this pass), as
// far as it goes, taking, opening and reporting each as the walk would (takeEntry, openEntry,
// reportUnread, reportReadEnd), and sets `index` to the entry the walk goes on with and
// `walkDone` past the bytes it read; returns kDone for the walk to go on, else how the walk
// ends. The walk takes the entry it goes on with itself.
using EntriesStep = std::function<WalkEnd(int& index, int count, std::uint64_t& walkDone)>;

// What a walk may be given beyond its list, its messages and its step.
struct WalkOptions {
  // The longest line a file may hold.
  std::size_t maxLineBytes = machineMaxLineBytes();
  // About how many bytes each run of lines holds.
  std::size_t blockSize = CatalogueReader::kBlockSize;
  // A file the walk writes to, which it is not to read.
  std::optional<FileIdentity> output;
  // Where the files are opened; the working folder when null.
  CatalogueOpener* opener = nullptr;
  // Told how far the walk has come, and asked whether to stop, when not null.
  WalkProgress* progress = nullptr;
};

// A catalogue file the walk has opened, from any thread, or why it did not.
struct EntryOpening {
  std::unique_ptr<ByteSource> source;  // null when it could not be opened or is the output
  int errnum = 0;                      // why it could not be opened
  bool isOutput = false;               // it is the options' output, which is not read
};

// Whether the walk's progress has been asked to stop.
inline bool stopRequested(const WalkOptions& options) {
  return options.progress && options.progress->stopRequested();
}

// Reads every catalogue file of `list`, from the entry after `startIndex` to the last, in list
// order, reading the count anew on every pass. Each entry is selected, its file opened through
// the options' opener and handed to `onRun` as runs of whole lines (as
// CatalogueReader::nextRun gives them), and the file closed again before the next entry is
// taken. `onRun` returns false to end the walk at once. With a progress, the walk first
// measures the files still to come, then tells it each file it enters and how far it has read,
// and ends as kCancelled, before the next run or file, once the progress is asked to stop.
//
// A file that cannot be opened, or whose reading fails or meets a line longer than the
// options' maxLineBytes, is reported as a warning naming it, the last line read and the
// reason; the lines before are kept, and the walk goes on with the next entry. When the reason
// says nothing about the file (too many open files, in the process or the system, or no
// memory), it is reported as an error instead and the walk ends there. A file that is the
// options' output is not read, but reported as a warning, and the walk goes on.
WalkEnd walkCatalogueRuns(CatalogueList& list, int startIndex, MessageBox& messages,
                          const RunStep& onRun, const WalkOptions& options = {});

// As walkCatalogueRuns(), but each file opened is handed whole to `onFile`, which reads it
// through its reader, tells the progress how far it has come (RunOrigin::walkDone) and ends
// as kCancelled when it is asked to stop. The walk reports how the reading ended after
// `onFile` returns kDone: as the file's readElsewhere tells, else as its reader does.
// With `onEntries`, the walk asks it to take the entries from each one on before it takes that
// entry itself.
WalkEnd walkCatalogueFiles(CatalogueList& list, int startIndex, MessageBox& messages,
                           const FileStep& onFile, const WalkOptions& options = {},
                           const EntriesStep* onEntries = nullptr);

// The steps of the walk for one entry, for an EntriesStep that takes entries itself.
// Selects the entry `index`, names it to the progress and returns its name.
std::string takeEntry(CatalogueList& list, int index, const WalkOptions& options);
// Opens the catalogue file `name` through the options' opener; safe on any thread.
EntryOpening openEntry(const std::string& name, const WalkOptions& options);
// Reports a file not read (not opened, or the output); kFailed when the walk ends there.
WalkEnd reportUnread(MessageBox& messages, const std::string& name, const EntryOpening& opening);
// Reports how the reading of `name` ended; kFailed when the walk ends there.
WalkEnd reportReadEnd(MessageBox& messages, const std::string& name, const FileReadEnd& read);
// How the reading through `reader` ended.
FileReadEnd readEndOf(const CatalogueReader& reader);

// Hands the runs of `file` to `onRun` as walkCatalogueRuns() does.
WalkEnd readRuns(OpenedCatalogue& file, const RunStep& onRun, const WalkOptions& options);

}  // namespace sorvelin
