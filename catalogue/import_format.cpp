/*
 * Turns a run of catalogue lines into import lines, with a stretch kernel where the format has one
 * and the scanner is not scalar, else line by line. Both ways append to the same ConvertedRun.
 * Lines the kernel leaves go through convertLine(), which also does the counting and listing for
 * them.
 */
#include "import_format.h"

namespace sorvelin {

void ImportFormat::convertRun(std::string_view run, LineScanner& scanner, ConvertedRun& out) const {
  const StretchKernel kernel = stretchKernel();
  if (kernel == nullptr || scanner.path() == ScanPath::kScalar)
    return convertRunLineByLine(run, scanner, out);
  convertRunWithKernel(kernel, run, scanner, out);
}

void ImportFormat::convertRunWithKernel(StretchKernel kernel, std::string_view run,
                                        LineScanner& scanner, ConvertedRun& out) const {
  scanner.start(run);
  std::size_t at = 0;  // where the next line begins
  while (at < run.size()) {
    const std::size_t taken = kernel(scanner.markAt(at), out);
    if (taken != 0) {
      at += taken;
      continue;
    }
    // The line does not end within its stretch, or is that long.
    CatalogueLine line;
    // Moves `at` past this one line; without that the kernel would be asked about the same place
    // forever.
    at = scanner.lineAt(at, line);
    convertLine(line, out);
  }
}

void ImportFormat::convertRunLineByLine(std::string_view run, LineScanner& scanner,
                                        ConvertedRun& out) const {
  scanner.forEachLine(run, [&](const CatalogueLine& line) {
    convertLine(line, out);
    return true;
  });
}

void ImportFormat::convertLine(const CatalogueLine& line, ConvertedRun& out) const {
  // Counted before converting, so recorded numbers start at 1: in a fresh run a failing third line
  // is recorded as 3.
  ++out.lines;
  const LineOutcome outcome = appendImportLine(line, out);
  if (outcome != LineOutcome::kConverted && out.listing)
    out.listed.push_back({out.lines, outcome, line.text});
  if (!isWritten(outcome)) {
    ++out.unconverted;
    return;
  }
  if (outcome == LineOutcome::kBarCheckFailed) out.barCheckFailed.push_back(out.lines);
  out.append("\r\n");
}

}  // namespace sorvelin
