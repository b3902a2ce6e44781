// The lines a catalogue file yields do not depend on the block size it is read in, nor on where
// its bytes come from: the same bytes are read from a file and from memory at two block sizes
// the input picks and at the default size, and each time the lines must equal those of a plain
// splitter written from the line rules, counted as many, ending where the bytes end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_reader.h"
#include "file_source.h"
#include "fuzz_check.h"
#include "line_rules.h"
#include "line_run.h"
#include "memory_source.h"
#include "write_all.h"

namespace sorvelin::fuzz {
namespace {

std::vector<std::string> readerLines(std::unique_ptr<ByteSource> source, std::size_t blockSize,
                                     std::size_t size) {
  CatalogueReader reader(std::move(source), blockSize);
  std::vector<std::string> lines;
  std::string_view lineRun;
  bool lastEndedWithoutLineEnd = false;
  while (reader.nextRun(lineRun)) {
    check(!lastEndedWithoutLineEnd, "only the last run may lack a line end");
    check(!lineRun.empty(), "a run holds at least one line");
    lastEndedWithoutLineEnd = lineRun.back() != '\r' && !lineRun.ends_with("\r\n");
    forEachLine(lineRun, [&](std::string_view line) {
      lines.emplace_back(line);
      return true;
    });
  }
  check(reader.readError() == 0, "no read error on a memory file");
  check(!reader.nextRun(lineRun), "the end of the file stays the end");
  check(reader.linesHandedOut() == lines.size(), "every line handed out is counted");
  check(reader.position() == size, "the runs reach the end of the bytes");
  return lines;
}

// The lines of `bytes` read from `file`, which holds them, and from memory; both must agree.
std::vector<std::string> readerLines(int file, std::string_view bytes, std::size_t blockSize) {
  check(::lseek(file, 0, SEEK_SET) == 0, "rewind");
  std::vector<std::string> lines =
      readerLines(std::make_unique<FileSource>(UniqueFd(::dup(file))), blockSize, bytes.size());
  check(readerLines(std::make_unique<MemorySource>(std::string(bytes)), blockSize, bytes.size()) ==
            lines,
        "the same lines from memory as from the file");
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
  check(sorvelin::writeAll(file.get(), bytes) == 0, "write the memory file");

  const std::vector<std::string> expected = referenceLines(bytes);
  check(readerLines(file.get(), bytes, blockSize) == expected, "lines at the chosen block size");
  check(readerLines(file.get(), bytes, tinyBlockSize) == expected, "lines at the tiny block size");
  check(readerLines(file.get(), bytes, sorvelin::CatalogueReader::kBlockSize) == expected,
        "lines at the default block size");
  return 0;
}
