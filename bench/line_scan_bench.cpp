// The line scan on each of its paths: the SIMD pass on every Highway target this machine runs
// (the best first) and parseCatalogueLine line by line; alone, and building the import lines
// of both formats as a conversion does (with each format's kernel, and on the SIMD path also
// line by line as the kernels' definition does); and the search's SIMD prefilter on every target.
// The runs of lines come from memory (the whole sample, more than the caches hold, as a large
// catalogue does) or, to show the work apart from reading memory, from the caches (the
// sample's first MiB again and again, as many bytes in all).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_generator.h"
#include "catalogue_reader.h"
#include "cdcat_format.h"
#include "disclib_format.h"
#include "import_file.h"
#include "line_scan.h"
#include "line_scan_kernels.h"
#include "line_search.h"
#include "result_counter.h"
#include "sample_catalogue.h"

namespace sorvelin::bench {
namespace {

// One way of running the kernels: a Highway target, or the scalar path (target 0).
struct Way {
  std::string name;
  std::int64_t target = 0;
  ScanPath path = ScanPath::kScalar;
};

std::vector<Way> ways() {
  std::vector<Way> all;
  for (const std::int64_t target : kernelTargets()) {
    forceKernelTarget(target);
    all.push_back({kernelTargetName(), target, ScanPath::kSimd});
    forceKernelTarget(0);
  }
  all.push_back({"scalar", 0, ScanPath::kScalar});
  return all;
}

// The sample cut into runs of lines as CatalogueReader cuts it; with `cached`, its first MiB
// of runs repeated to the sample's size.
std::vector<std::string_view> runs(bool cached) {
  const std::vector<std::string_view> all = sampleRuns(CatalogueReader::kBlockSize);
  if (!cached) return all;
  const std::size_t first = (1 << 20) / CatalogueReader::kBlockSize;
  std::vector<std::string_view> repeated;
  for (std::size_t i = 0; i < all.size(); ++i) repeated.push_back(all[i % first]);
  return repeated;
}

// Sets the bytes gone through and, unless `lines` is 0, the lines per second.
void finish(benchmark::State& state, const std::vector<std::string_view>& lineRuns,
            std::uint64_t lines) {
  forceKernelTarget(0);
  std::int64_t bytes = 0;
  for (const std::string_view lineRun : lineRuns)
    bytes += static_cast<std::int64_t>(lineRun.size());
  state.SetBytesProcessed(state.iterations() * bytes);
  if (lines == 0) return;
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

void scanLines(benchmark::State& state, const Way& way, bool cached) {
  const auto lineRuns = runs(cached);
  LineScanner scanner(way.path);
  forceKernelTarget(way.target);
  std::uint64_t lines = 0;
  for (auto _ : state) {
    for (const std::string_view lineRun : lineRuns) {
      scanner.forEachLine(lineRun, [&](const CatalogueLine& line) {
        benchmark::DoNotOptimize(line.pathEnd);
        ++lines;
        return true;
      });
    }
  }
  finish(state, lineRuns, lines);
}

// Builds the import lines of every run, as a conversion does, and drops them: with the
// format's convertRun() (its kernel, on a SIMD way) or, with `lineByLine`, with the definition
// it is held to, the lines taken from the scanner one by one.
void convertRuns(benchmark::State& state, const Way& way, const ImportFormat& format, bool cached,
                 bool lineByLine = false) {
  const auto lineRuns = runs(cached);
  LineScanner scanner(way.path);
  forceKernelTarget(way.target);
  ConvertedRun run;
  std::uint64_t lines = 0;
  for (auto _ : state) {
    for (const std::string_view lineRun : lineRuns) {
      run.clear();
      if (lineByLine) {
        format.convertRunLineByLine(lineRun, scanner, run);
      } else {
        format.convertRun(lineRun, scanner, run);
      }
      lines += run.lines;
      run.forEachPiece([](std::string_view piece) {
        benchmark::DoNotOptimize(piece.data());
        return true;
      });
    }
  }
  finish(state, lineRuns, lines);
}

void search(benchmark::State& state, const Way& way, std::string_view text) {
  const auto lineRuns = sampleRuns(CatalogueReader::kBlockSize);
  forceKernelTarget(way.target);
  ResultCounter results;
  for (auto _ : state) {
    results.clear();
    for (const std::string_view lineRun : lineRuns) appendMatchingLines(lineRun, text, results);
    benchmark::DoNotOptimize(results.bytes());
  }
  finish(state, lineRuns, 0);
  state.counters["results"] = static_cast<double>(results.lines());
}

const bool registered = [] {
  static const CdCatFormat cdcat;
  static const DisclibFormat disclib;
  static const std::vector<Way> all = ways();
  const auto add = [](const std::string& name, auto&& run) {
    benchmark::RegisterBenchmark(name.c_str(), run)->Unit(benchmark::kMillisecond);
  };
  for (const Way& way : all) {
    for (const bool cached : {false, true}) {
      const std::string from = cached ? "/cached" : "/memory";
      add("BM_ScanLines/" + way.name + from,
          [&way, cached](benchmark::State& s) { scanLines(s, way, cached); });
      add("BM_ConvertCdCat/" + way.name + from,
          [&way, cached](benchmark::State& s) { convertRuns(s, way, cdcat, cached); });
      add("BM_ConvertDisclib/" + way.name + from,
          [&way, cached](benchmark::State& s) { convertRuns(s, way, disclib, cached); });
      if (way.path != ScanPath::kSimd) continue;
      add("BM_ConvertCdCatLineByLine/" + way.name + from,
          [&way, cached](benchmark::State& s) { convertRuns(s, way, cdcat, cached, true); });
      add("BM_ConvertDisclibLineByLine/" + way.name + from,
          [&way, cached](benchmark::State& s) { convertRuns(s, way, disclib, cached, true); });
    }
    // The search has one path; its kernel runs on each target.
    if (way.path != ScanPath::kSimd) continue;
    add("BM_SearchPrefilter/rare/" + way.name,
        [&way](benchmark::State& s) { search(s, way, kRareText); });
    add("BM_SearchPrefilter/frequent/" + way.name,
        [&way](benchmark::State& s) { search(s, way, kFrequentText); });
  }
  return true;
}();

}  // namespace
}  // namespace sorvelin::bench
