// sorvelin-bench-run [--results FILE] {cdcat | disclib | search TEXT} DIR
//
// Runs one CdCat conversion, Disclib conversion or line search over the catalogue files of
// DIR the way the window does, from inside DIR, with message boxes printed to standard output
// and search results counted (and written to FILE with --results). Then prints the elapsed
// time, the resting memory before the run and the peak memory, as "key value" lines.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "cdcat_format.h"
#include "console_message_box.h"
#include "conversion_run.h"
#include "counting_result_list.h"
#include "directory_catalogue_list.h"
#include "disclib_format.h"
#include "fixed_search_text.h"
#include "line_search.h"
#include "process_memory.h"

namespace {

using namespace sorvelin;
using namespace sorvelin::bench;
using namespace sorvelin::testing;

int usage() {
  std::fprintf(stderr,
               "usage: sorvelin-bench-run [--results FILE] {cdcat | disclib | search TEXT} DIR\n");
  return 2;
}

unsigned long long catalogueBytes(const DirectoryCatalogueList& list) {
  unsigned long long total = 0;
  for (const std::string& name : list.names()) {
    struct stat st;
    if (::stat(name.c_str(), &st) == 0) total += static_cast<unsigned long long>(st.st_size);
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const char* resultsPath = nullptr;
  if (arg + 1 < argc && std::string_view(argv[arg]) == "--results") {
    resultsPath = argv[arg + 1];
    arg += 2;
  }
  if (arg >= argc) return usage();
  const std::string_view operation = argv[arg++];
  std::string text;
  if (operation == "search") {
    if (arg >= argc) return usage();
    text = argv[arg++];
  } else if (operation != "cdcat" && operation != "disclib") {
    return usage();
  }
  if (arg + 1 != argc || (resultsPath && operation != "search")) return usage();
  const char* dir = argv[arg];

  CountingResultList results;
  int errnum = 0;
  // Opened before changing directory, so that a relative FILE names a file where we started.
  if (resultsPath && !results.writeTo(resultsPath, errnum)) {
    std::fprintf(stderr, "cannot create %s: %s\n", resultsPath, std::strerror(errnum));
    return 1;
  }
  if (::chdir(dir) != 0) {
    std::fprintf(stderr, "cannot enter %s: %s\n", dir, std::strerror(errno));
    return 1;
  }

  DirectoryCatalogueList list;
  ConsoleMessageBox messages;
  const std::uint64_t restingKiB = residentKiB();
  const auto start = std::chrono::steady_clock::now();
  if (operation == "cdcat") {
    runConversion(list, messages, CdCatFormat());
  } else if (operation == "disclib") {
    runConversion(list, messages, DisclibFormat());
  } else {
    runLineSearch(list, FixedSearchText(text), results, messages);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const std::uint64_t peakKiB = peakResidentKiB();

  bool ok = messages.errors() == 0;
  if (resultsPath && !results.finish(errnum)) {
    std::fprintf(stderr, "cannot write %s: %s\n", resultsPath, std::strerror(errnum));
    ok = false;
  }

  const unsigned long long bytes = catalogueBytes(list);
  std::printf("operation %.*s\n", static_cast<int>(operation.size()), operation.data());
  std::printf("catalogue_files %zu\ncatalogue_bytes %llu\n", list.names().size(), bytes);
  std::printf("elapsed_seconds %.6f\n", elapsed.count());
  std::printf("mib_per_second %.1f\n", bytes / 1048576.0 / elapsed.count());
  if (operation == "search") {
    std::printf("result_lines %llu\nresult_bytes %llu\n",
                static_cast<unsigned long long>(results.lines()),
                static_cast<unsigned long long>(results.bytes()));
  }
  std::printf("resting_rss_kib %llu\npeak_rss_kib %llu\nadded_rss_kib %lld\n",
              static_cast<unsigned long long>(restingKiB), static_cast<unsigned long long>(peakKiB),
              static_cast<long long>(peakKiB) - static_cast<long long>(restingKiB));
  return ok ? 0 : 1;
}
