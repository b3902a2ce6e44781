#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvelin::bench {

// Held by exactly one line of every three: the extension of a third of the files.
inline constexpr std::string_view kFrequentText = ".mp3";
// The name of about one file in half a million.
inline constexpr std::string_view kRareText = "Kilimanjaro";

// How many lines of each kind a generator has made.
struct GeneratedCounts {
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  std::uint64_t withoutDriveMarker = 0;  // a UNC path or a path with forward slashes
  std::uint64_t failingBarCheck = 0;     // a blank instead of a bar before the drive letter
  std::uint64_t frequent = 0;            // holding kFrequentText
  std::uint64_t rare = 0;                // holding kRareText
};

// Makes catalogue lines "disc|label|X:\dir\file.ext|size|date" followed by CR LF, disc after
// disc, each disc with a few hundred files in a changing directory tree. About 3 per cent of
// the lines have no drive marker and 2 per cent fail the bar check before the drive letter.
// The same seed gives the same bytes on every platform.
class CatalogueGenerator {
 public:
  explicit CatalogueGenerator(std::uint64_t seed);

  // Appends one line and its CR LF to `out`.
  void appendLine(std::string& out);
  // Appends whole lines to `out` until at least `bytes` have been appended.
  void appendLines(std::size_t bytes, std::string& out);
  // Appends `count` lines to `out`.
  void appendLineCount(std::uint64_t count, std::string& out);

  const GeneratedCounts& counts() const { return counts_; }

 private:
  std::uint64_t next();
  // Uniform in [0, n), n > 0.
  std::uint32_t below(std::uint32_t n);
  bool oneIn(std::uint32_t n) { return below(n) == 0; }
  template <std::size_t N>
  std::string_view pick(const std::string_view (&words)[N]) {
    return words[below(N)];
  }

  void startDisc();
  void changeDirectory();
  void appendNumber(std::uint64_t value, int minDigits, std::string& out);
  void appendFileName(std::string& out);

  std::uint64_t state_;
  GeneratedCounts counts_;
  std::uint32_t discNumber_ = 0;
  std::uint32_t filesLeftOnDisc_ = 0;
  std::uint32_t fileNumber_ = 0;
  std::string disc_;
  std::string label_;
  char drive_ = 'D';
  std::string directory_;  // without the drive, begins and ends with a backslash
  int frequentSlot_ = 0;   // which line of the current three holds kFrequentText
};

// `bytes` or a little more of generated catalogue lines, from `seed`.
std::string generateCatalogue(std::size_t bytes, std::uint64_t seed = 1);

}  // namespace sorvelin::bench
