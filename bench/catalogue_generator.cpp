/*
 * Builds catalogue text line by line from one 64-bit state. Random choices go through below(),
 * which takes one step of next(), so the order of draws is part of the output: adding, dropping or
 * moving one changes what follows for the same seed. The constructor starts the first disc;
 * appendLine() starts the next when the files of a disc run out, and keeps the counts against
 * which appendLines() measures its target.
 */
#include "catalogue_generator.h"

namespace sorvelin::bench {
namespace {

// No word or extension in these tables may contain kFrequentText or kRareText, or more lines would
// hold them than the counts say.
constexpr std::string_view kDiscPrefixes[] = {"CD", "DVD", "BD", "Backup"};
constexpr std::string_view kLabelWords[] = {
    "Photos", "Music",   "Holiday", "Backup", "Work",    "Games",    "Software",
    "Videos", "Scans",   "Archive", "Family", "Fotos",   "Misc",     "Projects",
    "Urlaub", "Letters", "Musik",   "Daten",  "Drivers", "Sicherung"};
constexpr std::string_view kDirectoryWords[] = {
    "Music",   "Photos",   "Documents", "Projects", "Holiday", "Video",         "Archive", "Scans",
    "Letters", "Invoices", "Software",  "Drivers",  "Setup",   "Images",        "Misc",    "Old",
    "New",     "Tracks",   "Reports",   "Web",      "src",     "data",          "Kids",    "Garden",
    "Wedding", "Berlin",   "Paris",     "Sommer",   "Winter",  "Eigene Dateien"};
constexpr std::string_view kFileWords[] = {"report", "letter", "invoice", "song",  "holiday",
                                           "setup",  "readme", "picture", "scan",  "notes",
                                           "budget", "draft",  "mix",     "live",  "intro",
                                           "theme",  "beach",  "sunset",  "party", "birthday"};
// Every extension but kFrequentText, which goes to one line in three.
constexpr std::string_view kOtherExtensions[] = {".jpg", ".txt", ".doc", ".pdf", ".avi", ".zip",
                                                 ".exe", ".png", ".xls", ".htm", ".wav", ".iso",
                                                 ".bmp", ".ini", ".dll", ".mpg"};
constexpr std::string_view kDrives = "DEFGHR";

constexpr std::uint32_t kRareOneIn = 500000;
constexpr std::uint32_t kPercentWithoutDriveMarker = 3;
constexpr std::uint32_t kPercentFailingBarCheck = 2;

}  // namespace

CatalogueGenerator::CatalogueGenerator(std::uint64_t seed) : state_(seed) { startDisc(); }

// The state steps by a fixed odd constant, so any seed works, 0 included, and the sequence repeats
// only after 2^64 draws.
std::uint64_t CatalogueGenerator::next() {
  // splitmix64: tiny, fast and the same everywhere, unlike the standard distributions.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint32_t CatalogueGenerator::below(std::uint32_t n) {
  // Scales the upper 32 bits of a draw to the range; the product of two 32-bit values fits in 64
  // bits. For n = 3, an upper half of 0x80000000 gives 0x180000000 >> 32 = 1.
  return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
}

// Collects the digits last first, then writes them in reverse. minDigits pads but never cuts: 7
// with 2 gives "07", 12345 with 4 stays "12345". The first loop runs at least once, so 0 gives a
// digit.
void CatalogueGenerator::appendNumber(std::uint64_t value, int minDigits, std::string& out) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < minDigits; ++i) out += '0';
  while (n > 0) out += digits[--n];
}

void CatalogueGenerator::startDisc() {
  ++discNumber_;
  // From 50 to 649, never 0, so appendLine() can count one file off straight after starting a
  // disc.
  filesLeftOnDisc_ = 50 + below(600);
  fileNumber_ = below(1000);
  disc_ = pick(kDiscPrefixes);
  appendNumber(discNumber_, 4, disc_);

  label_ = pick(kLabelWords);
  label_ += ' ';
  switch (below(3)) {
    case 0:
      appendNumber(1995 + below(11), 4, label_);
      break;
    case 1:
      label_ += pick(kLabelWords);
      break;
    default:
      appendNumber(1 + below(40), 1, label_);
      break;
  }
  drive_ = kDrives[below(kDrives.size())];
  changeDirectory();
}

void CatalogueGenerator::changeDirectory() {
  directory_.assign(1, '\\');
  const std::uint32_t depth = 1 + below(3);
  for (std::uint32_t i = 0; i < depth; ++i) {
    directory_ += pick(kDirectoryWords);
    if (oneIn(3)) {
      directory_ += ' ';
      appendNumber(1 + below(30), 2, directory_);
    }
    directory_ += '\\';
  }
}

void CatalogueGenerator::appendFileName(std::string& out) {
  ++fileNumber_;
  switch (below(5)) {
    case 0:
      out += "IMG_";
      appendNumber(fileNumber_, 4, out);
      break;
    case 1:
      out += "DSC";
      appendNumber(fileNumber_, 5, out);
      break;
    case 2:
      out += "Track ";
      appendNumber(fileNumber_ % 100, 2, out);
      break;
    case 3:
      out += pick(kFileWords);
      out += '_';
      appendNumber(fileNumber_ % 1000, 1, out);
      break;
    default:
      out += pick(kFileWords);
      out += ' ';
      out += pick(kFileWords);
      break;
  }
}

void CatalogueGenerator::appendLine(std::string& out) {
  if (filesLeftOnDisc_ == 0) startDisc();
  --filesLeftOnDisc_;
  if (oneIn(12)) changeDirectory();

  // One line of every three, at a random place within the three, gets the frequent extension,
  // so that the share is exact at any size.
  const std::uint64_t index = counts_.lines++;
  if (index % 3 == 0) frequentSlot_ = static_cast<int>(below(3));
  const bool frequent = static_cast<int>(index % 3) == frequentSlot_;

  const std::size_t start = out.size();
  out += disc_;
  out += '|';
  out += label_;

  // One draw picks the shape: 0 to 2 gives no drive marker, 3 and 4 a blank for the bar, 5 to 99 a
  // regular line.
  const std::uint32_t kind = below(100);
  std::size_t pathStart = 0;
  if (kind < kPercentWithoutDriveMarker) {
    ++counts_.withoutDriveMarker;
    out += '|';
    pathStart = out.size();
    if (oneIn(2)) {
      out += "\\\\NAS\\share";
    } else {
      out += drive_;
      out += ':';
    }
  } else {
    if (kind < kPercentWithoutDriveMarker + kPercentFailingBarCheck) {
      ++counts_.failingBarCheck;
      out += ' ';
    } else {
      out += '|';
    }
    out += drive_;
    out += ':';
  }
  out += directory_;
  if (oneIn(kRareOneIn)) {
    ++counts_.rare;
    out += kRareText;
  } else {
    appendFileName(out);
  }
  if (frequent) {
    ++counts_.frequent;
    out += kFrequentText;
  } else {
    out += pick(kOtherExtensions);
  }
  // pathStart is still 0 for a line with a drive marker, as no path begins at 0 after the disc and
  // label. A UNC path keeps its backslashes; "D:\Music\" becomes "D:/Music/". Done before the size
  // and date are added, so that only the path is searched.
  if (pathStart != 0 && out[pathStart] != '\\') {
    // The path without a drive marker that a Unix-minded tool wrote: forward slashes.
    for (std::size_t i = pathStart; i < out.size(); ++i) {
      if (out[i] == '\\') out[i] = '/';
    }
  }

  out += '|';
  // Sizes spread over many orders of magnitude, as files on a disc do.
  std::uint64_t size = 1 + below(1000);
  // Appends up to five digits: 42 with a count of 2 and the draws 0 and 7 becomes 4207.
  for (std::uint32_t digits = below(6); digits > 0; --digits) size = size * 10 + below(10);
  appendNumber(size, 1, out);
  out += '|';
  // No day above 28, so the date exists in every month.
  appendNumber(1 + below(28), 2, out);
  out += '.';
  appendNumber(1 + below(12), 2, out);
  out += '.';
  appendNumber(1995 + below(11), 4, out);
  out += ' ';
  appendNumber(below(24), 2, out);
  out += ':';
  appendNumber(below(60), 2, out);
  out += "\r\n";
  counts_.bytes += out.size() - start;
}

void CatalogueGenerator::appendLines(std::size_t bytes, std::string& out) {
  // Relative to what this generator has already made, so that calls can follow one another.
  const std::uint64_t target = counts_.bytes + bytes;
  while (counts_.bytes < target) appendLine(out);
}

void CatalogueGenerator::appendLineCount(std::uint64_t count, std::string& out) {
  for (; count > 0; --count) appendLine(out);
}

std::string generateCatalogue(std::size_t bytes, std::uint64_t seed) {
  std::string out;
  out.reserve(bytes + 512);
  CatalogueGenerator(seed).appendLines(bytes, out);
  return out;
}

}  // namespace sorvelin::bench
