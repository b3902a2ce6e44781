// sorvelin-durable-copy CATALOGUE COPY: copies the catalogue file CATALOGUE to COPY as a
// conversion writes its import file, without converting a byte: read in blocks of the reader's
// size into page-aligned memory, written through the program's own ImportFile (room set aside
// for the size, write-back started as it streams, flushed to the disk, then moved over COPY's
// earlier file).
// The floor of a conversion with the program's own file handling; scripts/bench-compare times
// it beside `cat > copy && sync copy`.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue_reader.h"
#include "converted_run.h"
#include "import_file.h"

namespace {

int fail(const char* what, const char* name, int errnum) {
  std::fprintf(stderr, "sorvelin-durable-copy: %s %s: %s\n", what, name, std::strerror(errnum));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sorvelin-durable-copy CATALOGUE COPY\n");
    return 2;
  }
  int errnum = 0;
  struct stat opened {};
  sorvelin::UniqueFd fd = sorvelin::CatalogueReader::open(argv[1], errnum, opened);
  if (!fd) return fail("cannot open", argv[1], errnum);
  sorvelin::ImportFile copy;
  if (!copy.create(argv[2], errnum)) return fail("cannot create", argv[2], errnum);
  copy.expect(static_cast<std::uint64_t>(opened.st_size));
  constexpr std::size_t kBlock = sorvelin::CatalogueReader::kBlockSize;
  const std::unique_ptr<char, decltype(&std::free)> block(
      static_cast<char*>(std::aligned_alloc(4096, kBlock)), &std::free);
  if (!block) return fail("cannot read", argv[1], ENOMEM);
  sorvelin::ConvertedRun run;
  for (;;) {
    const ssize_t got = ::read(fd.get(), block.get(), kBlock);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail("cannot read", argv[1], errno);
    if (got == 0) break;
    run.clear();
    run.append(std::string_view(block.get(), static_cast<std::size_t>(got)));
    if (!copy.append(run)) break;
  }
  if (!copy.commit(errnum)) return fail("cannot write", argv[2], errnum);
  return 0;
}
