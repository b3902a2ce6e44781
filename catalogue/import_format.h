#pragma once

#include <string>
#include <string_view>

#include "catalogue_line.h"
#include "converted_run.h"
#include "line_outcome.h"
#include "line_scan.h"

namespace sorvelin {

// A format's conversion kernel: builds into `run`, as ImportFormat::convertLine() would, the
// import lines of the lines of `stretch` that end at a CR within it, up to the first as long
// as a referred piece (ConvertedRun::kReferredSize), and returns where the line after them
// begins; 0 when it built none.
using StretchKernel = std::size_t (*)(const MarkedStretch& stretch, ConvertedRun& run);

// What an outside cataloguing program's import format supplies to a conversion: the name of
// its import file and how one catalogue line becomes one import line. Formats hold no state
// and show nothing, so that every import line depends on its own catalogue line alone.
class ImportFormat {
 public:
  virtual ~ImportFormat() = default;

  // Bare name of the import file, created in the working directory.
  virtual std::string_view fileName() const = 0;

  // Appends the import line for `line`, without a line end, to `out`, and says how it went; a
  // line without a first bar or a drive marker appends nothing and says which it lacks (see
  // outcomeOfCommonParts), as does one the format cannot build.
  LineOutcome appendImportLine(const CatalogueLine& line, ConvertedRun& out) const {
    if (!line.hasBarAndDriveMarker()) {
      return outcomeOfCommonParts(line.firstBar != CatalogueLine::npos,
                                  line.driveMarker != CatalogueLine::npos);
    }
    return buildImportLine(line, out);
  }
  LineOutcome appendImportLine(const CatalogueLine& line, std::string& out) const {
    ConvertedRun built;
    const LineOutcome outcome = appendImportLine(line, built);
    out += built.text();
    return outcome;
  }

  // Appends to `out` the import line of every line of `run` (whole lines, as
  // CatalogueReader::nextRun gives them), each followed by CR LF, as appendImportLine()
  // builds them, and counts and lists the lines in `out` as ConvertedRun says. `scanner` finds
  // the lines' parts; each thread brings its own. With the format's stretchKernel() on the
  // SIMD path, else convertRunLineByLine().
  virtual void convertRun(std::string_view run, LineScanner& scanner, ConvertedRun& out) const;

  // The format's conversion kernel, on the SIMD target that kernels run on now (see
  // forceKernelTarget()), or null for a format converted line by line alone.
  virtual StretchKernel stretchKernel() const { return nullptr; }

  // What convertRun() does with `kernel`, the same bytes, counts and listed lines as
  // convertRunLineByLine(): `kernel` builds the lines that end within a stretch and
  // convertLine() the others, lines longer than a stretch or than a referred piece and a last
  // line without a line end. `scanner` is on the SIMD path.
  void convertRunWithKernel(StretchKernel kernel, std::string_view run, LineScanner& scanner,
                            ConvertedRun& out) const;

  // What convertRun() does, line by line through convertLine(): the definition that every
  // kernel is held to.
  void convertRunLineByLine(std::string_view run, LineScanner& scanner, ConvertedRun& out) const;
  // Counts `line` in `out` as the next line of the run and appends its import line and CR LF;
  // lists it in `out` when it gives none or fails the bar check and `out` is listing.
  void convertLine(const CatalogueLine& line, ConvertedRun& out) const;

 private:
  // As appendImportLine(), for a line that has a first bar and a drive marker: kConverted,
  // kBarCheckFailed or, with nothing appended, why the format cannot build it.
  virtual LineOutcome buildImportLine(const CatalogueLine& line, ConvertedRun& out) const = 0;
};

}  // namespace sorvelin
