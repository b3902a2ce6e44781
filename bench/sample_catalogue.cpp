/*
 * Generates one sample on first use and lends out views into it, cut by line or by run; the static
 * string outlives them, so no text is copied.
 */
#include "sample_catalogue.h"

#include "catalogue_generator.h"
#include "line_run.h"

namespace sorvelin::bench {

constexpr std::size_t kSampleSize = 64 << 20;

const std::string& sampleCatalogue() {
  static const std::string sample = generateCatalogue(kSampleSize);
  return sample;
}

const std::vector<std::string_view>& sampleLines() {
  static const std::vector<std::string_view> lines = [] {
    std::vector<std::string_view> all;
    forEachLine(sampleCatalogue(), [&](std::string_view line) {
      all.push_back(line);
      return true;
    });
    return all;
  }();
  return lines;
}

// `size` must hold the longest line with its CR LF, or the cut stops advancing. With 6-byte lines
// and `size` 10, rfind starts at byte 9, finds byte 5 and ends the run at 6.
std::vector<std::string_view> sampleRuns(std::size_t size) {
  const std::string_view all = sampleCatalogue();
  std::vector<std::string_view> lineRuns;
  std::size_t begin = 0;
  while (begin < all.size()) {
    std::size_t end = all.size();
    if (end - begin > size) {
      // Every generated line ends in CR LF; cut after the last one that fits.
      end = all.rfind('\n', begin + size - 1) + 1;
    }
    lineRuns.push_back(all.substr(begin, end - begin));
    begin = end;
  }
  return lineRuns;
}

}  // namespace sorvelin::bench
