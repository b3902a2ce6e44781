// The search of runs of whole lines for a rare text and for one that a third of the lines
// hold, the found lines counted and discarded: on the best Highway target and on every other
// this machine runs, with the runs read from memory (the whole sample, more than the caches
// hold, as a mapped catalogue would be) or from the caches (the runs of the sample's first MiB
// again and again, as many bytes in all, as a run that read() has just copied is).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_generator.h"
#include "catalogue_reader.h"
#include "line_scan_kernels.h"
#include "line_search.h"
#include "result_counter.h"
#include "sample_catalogue.h"

namespace sorvelin::bench {
namespace {

enum class From { kMemory, kCache };

// The sample cut into runs of about `blockSize`; from the cache, its first MiB of runs
// repeated to the sample's size.
std::vector<std::string_view> runs(From from, std::size_t blockSize) {
  const std::vector<std::string_view> all = sampleRuns(blockSize);
  if (from == From::kMemory) return all;
  const std::size_t first = std::max<std::size_t>((1 << 20) / blockSize, 1);
  std::vector<std::string_view> repeated;
  for (std::size_t i = 0; i < all.size(); ++i) repeated.push_back(all[i % first]);
  return repeated;
}

void search(benchmark::State& state, std::string_view text, std::int64_t target, From from,
            std::size_t blockSize) {
  const auto lineRuns = runs(from, blockSize);
  std::int64_t bytes = 0;
  for (const std::string_view lineRun : lineRuns)
    bytes += static_cast<std::int64_t>(lineRun.size());
  forceKernelTarget(target);
  ResultCounter results;
  for (auto _ : state) {
    results.clear();
    for (const std::string_view lineRun : lineRuns) appendMatchingLines(lineRun, text, results);
    benchmark::DoNotOptimize(results.bytes());
  }
  forceKernelTarget(0);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["results"] = static_cast<double>(results.lines());
}

const bool registered = [] {
  const auto add = [](const std::string& name, std::string_view text, std::int64_t target,
                      From from, std::size_t blockSize) {
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
      search(state, text, target, from, blockSize);
    })->Unit(benchmark::kMillisecond);
  };
  const struct {
    const char* name;
    std::string_view text;
  } texts[] = {{"rare", kRareText}, {"frequent", kFrequentText}};
  for (const auto& t : texts) {
    const std::string search = std::string("BM_Search/") + t.name;
    // The best target, as the program runs it.
    add(search, t.text, 0, From::kMemory, CatalogueReader::kBlockSize);
    add(search + "/cache", t.text, 0, From::kCache, CatalogueReader::kBlockSize);
    for (const std::int64_t target : kernelTargets()) {
      forceKernelTarget(target);
      const std::string name = search + "/" + kernelTargetName();
      forceKernelTarget(0);
      add(name + "/memory", t.text, target, From::kMemory, CatalogueReader::kBlockSize);
      add(name + "/cache", t.text, target, From::kCache, CatalogueReader::kBlockSize);
    }
  }
  return true;
}();

}  // namespace
}  // namespace sorvelin::bench
