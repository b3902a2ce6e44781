#include "unconverted_list_output.h"

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <cstring>

#include "line_place.h"

namespace sorvelin {
namespace {

// Each outcome's reason after ": ", with the line end.
struct ReasonLine {
  std::array<char, 64> bytes;
  std::size_t size;
};
constexpr ReasonLine reasonLine(LineOutcome outcome) {
  ReasonLine line{};
  line.bytes[line.size++] = ':';
  line.bytes[line.size++] = ' ';
  for (const char c : outcomeReasonText(outcome)) line.bytes[line.size++] = c;
  line.bytes[line.size++] = '\n';
  return line;
}
constexpr std::array<ReasonLine, 6> kReasonLines = {
    reasonLine(LineOutcome::kConverted),   reasonLine(LineOutcome::kBarCheckFailed),
    reasonLine(LineOutcome::kNoBar),       reasonLine(LineOutcome::kNoDriveMarker),
    reasonLine(LineOutcome::kNoSecondBar), reasonLine(LineOutcome::kNoPathEnd),
};

// Digits of the largest line number.
constexpr std::size_t kNumberSize = 20;

}  // namespace

UnconvertedListOutput::UnconvertedListOutput(int fd, OutputGate* gate)
    : gate_(gate), fd_(fd), output_(fd, kFlushSize) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    outputFile_ = FileIdentity{st.st_dev, st.st_ino};
}

void UnconvertedListOutput::add(std::string_view fileName, std::uint64_t lineNumber,
                                LineOutcome outcome, std::string_view text) {
  const ListedLine line{lineNumber, outcome, text};
  addRun(fileName, 0, std::span(&line, 1));
}

void UnconvertedListOutput::addRun(std::string_view fileName, std::uint64_t linesBefore,
                                   std::span<const ListedLine> lines) {
  if (output_.error() != 0) return;
  const std::string place = placedFileName(fileName) + ':';
  // Each line is put together in a block here and the block appended whole, so that a line
  // costs a few copies and no allocation.
  const std::size_t longest = place.size() + kNumberSize + sizeof ReasonLine::bytes;
  std::string& block = block_;
  block.resize(std::max(kBlockSize, 2 * longest));
  char* const begin = block.data();
  char* const end = begin + block.size();
  char* out = begin;
  for (const ListedLine& listed : lines) {
    if (static_cast<std::size_t>(end - out) < longest) {
      output_.append(std::string_view(begin, static_cast<std::size_t>(out - begin)));
      out = begin;
    }
    std::memcpy(out, place.data(), place.size());
    out += place.size();
    out = std::to_chars(out, out + kNumberSize, linesBefore + listed.line).ptr;
    const ReasonLine& reason = kReasonLines[static_cast<std::size_t>(listed.outcome)];
    std::memcpy(out, reason.bytes.data(), reason.size);
    out += reason.size;
  }
  output_.append(std::string_view(begin, static_cast<std::size_t>(out - begin)));
  if (output_.bytes().size() >= kFlushSize) (void)finish();
}

int UnconvertedListOutput::finish() {
  if (!output_.bytes().empty()) passThrough(gate_, fd_, [this] { (void)output_.flush(); });
  return output_.error();
}

}  // namespace sorvelin
