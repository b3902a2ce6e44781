// The line splitter: CatalogueReader reading an in-memory file block by block, and
// forEachLine cutting its runs into lines, apart and together, for several block sizes.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>

#include "catalogue_reader.h"
#include "line_run.h"
#include "sample_catalogue.h"
#include "write_all.h"

namespace sorvelin::bench {
namespace {

// A file in memory holding the sample, so that reading it measures no disk.
int sampleFile() {
  static const int fd = [] {
    const int memfd = ::memfd_create("catalogue", MFD_CLOEXEC);
    return memfd >= 0 && writeAll(memfd, sampleCatalogue()) == 0 ? memfd : -1;
  }();
  return fd;
}

// A reader over the sample from its start; the descriptor is shared, so rewind it first.
CatalogueReader openSample(std::size_t blockSize) {
  ::lseek(sampleFile(), 0, SEEK_SET);
  return CatalogueReader(UniqueFd(::dup(sampleFile())), blockSize);
}

void BM_CatalogueReader(benchmark::State& state) {
  if (sampleFile() < 0) return state.SkipWithError("cannot create the in-memory file");
  for (auto _ : state) {
    CatalogueReader reader = openSample(static_cast<std::size_t>(state.range(0)));
    std::string_view lineRun;
    while (reader.nextRun(lineRun)) benchmark::DoNotOptimize(lineRun.data());
  }
  state.SetBytesProcessed(state.iterations() * sampleCatalogue().size());
}

// Cuts `run` into lines, as the walk does, and gives their number.
std::uint64_t cutLines(std::string_view lineRun) {
  std::uint64_t lines = 0;
  forEachLine(lineRun, [&](std::string_view line) {
    benchmark::DoNotOptimize(line.data());
    ++lines;
    return true;
  });
  return lines;
}

void BM_ForEachLine(benchmark::State& state) {
  const auto lineRuns = sampleRuns(static_cast<std::size_t>(state.range(0)));
  std::uint64_t lines = 0;
  for (auto _ : state) {
    for (const std::string_view lineRun : lineRuns) {
      lines += cutLines(lineRun);
    }
  }
  state.SetBytesProcessed(state.iterations() * sampleCatalogue().size());
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

void BM_LineSplitter(benchmark::State& state) {
  if (sampleFile() < 0) return state.SkipWithError("cannot create the in-memory file");
  std::uint64_t lines = 0;
  for (auto _ : state) {
    CatalogueReader reader = openSample(static_cast<std::size_t>(state.range(0)));
    std::string_view lineRun;
    while (reader.nextRun(lineRun)) {
      lines += cutLines(lineRun);
    }
  }
  state.SetBytesProcessed(state.iterations() * sampleCatalogue().size());
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

void blockSizes(benchmark::internal::Benchmark* b) {
  b->ArgName("block")->Arg(64 << 10)->Arg(CatalogueReader::kBlockSize)->Arg(1 << 20)->Arg(4 << 20);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CatalogueReader)->Apply(blockSizes);
BENCHMARK(BM_ForEachLine)->Apply(blockSizes);
BENCHMARK(BM_LineSplitter)->Apply(blockSizes);

}  // namespace
}  // namespace sorvelin::bench
