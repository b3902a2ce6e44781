// The search of runs of whole lines for a rare text and for one that a third of the lines
// hold, the found lines counted and discarded.
#include <benchmark/benchmark.h>

#include <string_view>

#include "catalogue_generator.h"
#include "catalogue_reader.h"
#include "line_search.h"
#include "result_counter.h"
#include "sample_catalogue.h"

namespace sorvelin::bench {
namespace {

void BM_Search(benchmark::State& state, std::string_view text) {
  const auto chunks = sampleChunks(CatalogueReader::kBlockSize);
  ResultCounter results;
  for (auto _ : state) {
    results.clear();
    for (const std::string_view chunk : chunks) appendMatchingLines(chunk, text, results);
    benchmark::DoNotOptimize(results.bytes());
  }
  state.SetBytesProcessed(state.iterations() * sampleCatalogue().size());
  state.counters["results"] = static_cast<double>(results.lines());
}

BENCHMARK_CAPTURE(BM_Search, rare, kRareText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, frequent, kFrequentText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sorvelin::bench
