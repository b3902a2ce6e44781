// The lines a catalogue file yields do not depend on the block size it is read in: the same
// bytes are read at two block sizes the input picks and at the default size, and each time the
// lines must equal those of a plain splitter written from the line rules.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_reader.h"
#include "fuzz_check.h"
#include "line_chunk.h"
#include "line_rules.h"

namespace sorvelin::fuzz {
namespace {

std::vector<std::string> readerLines(int file, std::size_t blockSize) {
  check(::lseek(file, 0, SEEK_SET) == 0, "rewind");
  CatalogueReader reader(UniqueFd(::dup(file)), blockSize);
  std::vector<std::string> lines;
  std::string_view chunk;
  bool lastEndedWithoutLineEnd = false;
  while (reader.nextChunk(chunk)) {
    check(!lastEndedWithoutLineEnd, "only the last run may lack a line end");
    check(!chunk.empty(), "a run holds at least one line");
    lastEndedWithoutLineEnd = chunk.back() != '\r' && !chunk.ends_with("\r\n");
    forEachLine(chunk, [&](std::string_view line) {
      lines.emplace_back(line);
      return true;
    });
  }
  check(reader.readError() == 0, "no read error on a memory file");
  check(!reader.nextChunk(chunk), "the end of the file stays the end");
  return lines;
}

}  // namespace
}  // namespace sorvelin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvelin::fuzz;
  using namespace sorvelin::testing;
  if (size < 2) return 0;
  // Block sizes up to 256 and up to 16 put line ends, CR LF pairs and long lines across
  // block boundaries in every way a short input can.
  const std::size_t blockSize = 1 + data[0];
  const std::size_t tinyBlockSize = 1 + data[1] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

  const sorvelin::UniqueFd file(::memfd_create("catalogue", MFD_CLOEXEC));
  check(static_cast<bool>(file), "memfd_create");
  check(::write(file.get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
        "write the memory file");

  const std::vector<std::string> expected = referenceLines(bytes);
  check(readerLines(file.get(), blockSize) == expected, "lines at the chosen block size");
  check(readerLines(file.get(), tinyBlockSize) == expected, "lines at the tiny block size");
  check(readerLines(file.get(), sorvelin::CatalogueReader::kBlockSize) == expected,
        "lines at the default block size");
  return 0;
}
