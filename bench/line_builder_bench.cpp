// The two line builders over the sample's lines: finding the first bar and the drive marker,
// building the import line and ending it, as a conversion does between reading and writing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "catalogue_line.h"
#include "cdcat_format.h"
#include "disclib_format.h"
#include "sample_catalogue.h"

namespace sorvelin::bench {
namespace {

constexpr std::size_t kFlushSize = 256 * 1024;

// Runs one format's builder over the sample lines, gathering the output in memory and dropping it
// where a conversion would write it.
void buildLines(benchmark::State& state, const ImportFormat& format) {
  const auto& lines = sampleLines();
  std::string out;
  // Twice the flush size, so that a line crossing the limit does not make the string grow during
  // the measurement.
  out.reserve(2 * kFlushSize);
  std::uint64_t unconverted = 0;
  std::uint64_t barCheckFailed = 0;
  for (auto _ : state) {
    for (const std::string_view text : lines) {
      CatalogueLine line;
      parseCatalogueLine(text, line);
      const LineOutcome outcome = format.appendImportLine(line, out);
      if (!isWritten(outcome)) {
        ++unconverted;
        continue;
      }
      if (outcome == LineOutcome::kBarCheckFailed) ++barCheckFailed;
      out += "\r\n";
      if (out.size() >= kFlushSize) {
        // Makes the compiler treat the built text as used, so that it cannot drop the work.
        benchmark::DoNotOptimize(out.data());
        out.clear();
      }
    }
  }
  // The rate is in bytes of catalogue read, not of import lines built.
  state.SetBytesProcessed(state.iterations() * sampleCatalogue().size());
  state.counters["lines/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * lines.size()), benchmark::Counter::kIsRate);
  // The counters add up over all iterations; each pass sees the same lines, so the division gives
  // the exact number for one pass.
  state.counters["unconverted"] = static_cast<double>(unconverted / state.iterations());
  state.counters["bar check failed"] = static_cast<double>(barCheckFailed / state.iterations());
}

void BM_CdCatLineBuilder(benchmark::State& state) { buildLines(state, CdCatFormat()); }

void BM_DisclibLineBuilder(benchmark::State& state) { buildLines(state, DisclibFormat()); }

BENCHMARK(BM_CdCatLineBuilder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisclibLineBuilder)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sorvelin::bench
