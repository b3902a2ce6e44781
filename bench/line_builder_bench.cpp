// The two line builders over the sample's lines: finding the first bar and the drive marker,
// building the import line and ending it, as a conversion does between reading and writing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "catalogue_line.h"
#include "cdcat_format.h"
#include "disclib_format.h"
#include "message_box.h"
#include "sample_catalogue.h"

namespace sorvelin::bench {
namespace {

constexpr std::size_t kFlushSize = 256 * 1024;

// Dismisses every message unseen.
class SilentMessageBox : public MessageBox {
 public:
  void information(std::string_view, std::string_view) override { ++shown; }
  void plain(std::string_view) override { ++shown; }
  void warning(std::string_view) override { ++shown; }
  void error(std::string_view) override { ++shown; }
  std::uint64_t shown = 0;
};

void buildLines(benchmark::State& state, ImportFormat& format) {
  const auto& lines = sampleLines();
  std::string out;
  out.reserve(2 * kFlushSize);
  std::uint64_t unconverted = 0;
  for (auto _ : state) {
    for (const std::string_view text : lines) {
      CatalogueLine line;
      if (!parseCatalogueLine(text, line) || !format.appendImportLine(line, out)) {
        ++unconverted;
        continue;
      }
      out += "\r\n";
      if (out.size() >= kFlushSize) {
        benchmark::DoNotOptimize(out.data());
        out.clear();
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * sampleCatalogue().size());
  state.counters["lines/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * lines.size()), benchmark::Counter::kIsRate);
  state.counters["unconverted"] = static_cast<double>(unconverted / state.iterations());
}

void BM_CdCatLineBuilder(benchmark::State& state) {
  CdCatFormat format;
  buildLines(state, format);
}

void BM_DisclibLineBuilder(benchmark::State& state) {
  SilentMessageBox messages;
  DisclibFormat format(messages);
  buildLines(state, format);
  state.counters["messages"] = static_cast<double>(messages.shown / state.iterations());
}

BENCHMARK(BM_CdCatLineBuilder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisclibLineBuilder)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sorvelin::bench
