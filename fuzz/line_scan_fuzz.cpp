// The SIMD paths against the plain ones, on runs of lines cut as CatalogueReader cuts them at a
// block size the input picks: the line scan, on every Highway target this machine runs and
// with short and default stretches, finds the lines of the line rules and the parts that
// parseCatalogueLine finds; both formats' conversion kernels, on every target and with short
// and default stretches, give the bytes, counts and bar-check lines that the formats'
// definition gives line by line on the scalar path; and the search's SIMD prefilter finds, on every
// target, the lines that a plain line by line search finds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_line.h"
#include "catalogue_reader.h"
#include "cdcat_format.h"
#include "disclib_format.h"
#include "fakes.h"
#include "fuzz_check.h"
#include "line_rules.h"
#include "line_run.h"
#include "line_scan.h"
#include "line_scan_kernels.h"
#include "line_search.h"
#include "memory_source.h"

namespace sorvelin::fuzz {
namespace {

using namespace sorvelin::testing;

// The targets and their names, found before any target is forced.
struct Targets {
  std::vector<std::int64_t> ids = kernelTargets();
  std::vector<std::string> names;
};

const Targets& targets() {
  static const Targets all = [] {
    Targets found;
    for (const std::int64_t target : found.ids) {
      forceKernelTarget(target);
      found.names.emplace_back(kernelTargetName());
    }
    forceKernelTarget(0);
    check(!found.ids.empty(), "the kernels run on some target");
    return found;
  }();
  return all;
}

// The runs of lines CatalogueReader hands out for `bytes`, read `blockSize` bytes at a time.
std::vector<std::string> readerRuns(std::string_view bytes, std::size_t blockSize) {
  CatalogueReader reader(std::make_unique<MemorySource>(std::string(bytes)), blockSize);
  std::vector<std::string> lineRuns;
  std::string_view lineRun;
  while (reader.nextRun(lineRun)) lineRuns.emplace_back(lineRun);
  check(reader.readError() == 0, "no read error in memory");
  return lineRuns;
}

std::vector<CatalogueLine> scannedLines(LineScanner& scanner, std::string_view lineRun) {
  std::vector<CatalogueLine> lines;
  scanner.forEachLine(lineRun, [&](const CatalogueLine& line) {
    check(line.text.data() >= lineRun.data() &&
              line.text.data() + line.text.size() <= lineRun.data() + lineRun.size(),
          "a line lies within its run");
    lines.push_back(line);
    return true;
  });
  return lines;
}

// What a conversion with `scanner` writes for `runs`: the import lines, each followed by
// CR LF, and for each run its counts and the lines that fail the bar check. With the format's
// convertRun(), its kernel on the SIMD path, or with `lineByLine` its definition.
std::string converted(LineScanner& scanner, const std::vector<std::string>& lineRuns,
                      const ImportFormat& format, bool lineByLine = false) {
  std::string bytes;
  std::string outcomes;
  ConvertedRun run;
  for (const std::string& lineRun : lineRuns) {
    run.clear();
    if (lineByLine) {
      format.convertRunLineByLine(lineRun, scanner, run);
    } else {
      format.convertRun(lineRun, scanner, run);
    }
    outcomes += std::to_string(run.lines) + " " + std::to_string(run.unconverted) + ":";
    for (const std::uint64_t line : run.barCheckFailed) outcomes += " " + std::to_string(line);
    outcomes += ";";
    bytes += run.text();
  }
  return outcomes + '/' + bytes;
}

// The scanners of one input, each used for every run in turn, as in a conversion.
struct Scanners {
  explicit Scanners(std::size_t stretchBytes) : shortStretches(ScanPath::kSimd, stretchBytes) {}

  LineScanner& simd() {
    static LineScanner defaultStretches(ScanPath::kSimd);
    return defaultStretches;
  }
  LineScanner shortStretches;
  LineScanner scalar{ScanPath::kScalar};
};

void checkScan(const std::vector<std::string>& lineRuns, std::string_view bytes,
               Scanners& scanners) {
  std::vector<std::string> texts;
  for (const std::string& lineRun : lineRuns) {
    const std::vector<CatalogueLine> expected = parsedLines(lineRun);
    for (const CatalogueLine& line : expected) texts.emplace_back(line.text);
    for (std::size_t t = 0; t < targets().ids.size(); ++t) {
      forceKernelTarget(targets().ids[t]);
      check(targets().names[t] == kernelTargetName(), "the forced target runs");
      check(scannedLines(scanners.simd(), lineRun) == expected, "SIMD scan finds the parsed parts");
      check(scannedLines(scanners.shortStretches, lineRun) == expected,
            "SIMD scan over short stretches finds the parsed parts");
    }
    forceKernelTarget(0);
    check(scannedLines(scanners.scalar, lineRun) == expected, "scalar scan finds the parsed parts");
  }
  check(texts == referenceLines(bytes), "the lines of all runs follow the line rules");
}

// Each format's kernel on every target, and the definition on the SIMD path, against the
// definition on the scalar path.
void checkConversion(const std::vector<std::string>& lineRuns, Scanners& scanners) {
  const CdCatFormat cdcat;
  const DisclibFormat disclib;
  for (const ImportFormat* format :
       {static_cast<const ImportFormat*>(&cdcat), static_cast<const ImportFormat*>(&disclib)}) {
    const std::string expected = converted(scanners.scalar, lineRuns, *format, true);
    check(converted(scanners.scalar, lineRuns, *format) == expected,
          "the scalar path converts line by line");
    for (const std::int64_t target : targets().ids) {
      forceKernelTarget(target);
      check(converted(scanners.simd(), lineRuns, *format) == expected,
            "the kernel converts as the definition");
      check(converted(scanners.shortStretches, lineRuns, *format) == expected,
            "the kernel over short stretches converts as the definition");
    }
    forceKernelTarget(0);
    check(converted(scanners.simd(), lineRuns, *format, true) == expected,
          "the SIMD path converts line by line as the scalar one");
  }
}

void checkSearch(const std::vector<std::string>& lineRuns, std::string_view text) {
  for (const std::string& lineRun : lineRuns) {
    const std::vector<std::string> expected = referenceMatches(lineRun, text);
    for (const std::int64_t target : targets().ids) {
      forceKernelTarget(target);
      CallLog log;
      FakeResultList results(log);
      appendMatchingLines(lineRun, text, results);
      check(results.lines == expected, "the prefiltered search finds the lines holding the text");
    }
    forceKernelTarget(0);
  }
}

}  // namespace
}  // namespace sorvelin::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace sorvelin::fuzz;
  std::string names;
  for (const std::string& name : targets().names) names += " " + name;
  std::fprintf(stderr, "line_scan_fuzz: the kernels run on%s\n", names.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvelin::fuzz;
  if (size < 3) return 0;
  // Blocks of 1 to 128 bytes or of up to 8 KiB; stretches of 1 to 256 bytes besides the
  // default; texts of up to 7 bytes, or of 20 to 75 to reach past a vector.
  const std::size_t blockSize = data[0] < 128 ? 1 + data[0] : 1 + (data[0] - 128) * 64;
  const std::size_t stretchBytes = 1 + data[1];
  const std::size_t wanted = data[2] < 200 ? data[2] % 8 : data[2] - 180;
  const std::size_t textLength = std::min(wanted, size - 3);
  const auto* rest = reinterpret_cast<const char*>(data) + 3;
  const std::string_view text(rest, textLength);
  const std::string_view bytes(rest + textLength, size - 3 - textLength);

  const std::vector<std::string> lineRuns = readerRuns(bytes, blockSize);
  Scanners scanners(stretchBytes);
  checkScan(lineRuns, bytes, scanners);
  checkConversion(lineRuns, scanners);
  checkSearch(lineRuns, text);
  return 0;
}
