/*
 * Checks when BufferedWriter's bytes reach its descriptor and what a failed write leaves behind.
 * The tests read a memory file back between steps, so bytes still held show up as missing. The
 * writer gets a bare descriptor number; a UniqueFd declared before it keeps the file open until
 * the writer is gone.
 */
#include "buffered_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "unique_fd.h"

namespace sorvelin {
namespace {

// What the memory file `fd` holds.
std::string contents(int fd) {
  // Seeking to the end gives the size and leaves the offset where the next write belongs; pread()
  // does not move it.
  std::string bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  return bytes;
}

TEST(BufferedWriter, HoldsSmallPiecesUntilFullAndWritesLongOnesThroughInOrder) {
  const UniqueFd fd(::memfd_create("out", MFD_CLOEXEC));
  ASSERT_TRUE(fd);
  BufferedWriter out(fd.get(), 8, 5);
  out.append("ab");
  out.append('c');
  EXPECT_TRUE(out.flushWhenFull());
  EXPECT_EQ(contents(fd.get()), "") << "below the flush size nothing is written";
  out.append("LONG!");  // the write-through size: the held bytes go first
  EXPECT_EQ(contents(fd.get()), "abcLONG!");
  EXPECT_EQ(out.bytes(), "");
  // Each piece is below the write-through size of 5, but together they reach the flush size of 8
  // exactly, which already counts as full.
  out.append("1234");
  out.append("5678");
  EXPECT_TRUE(out.flushWhenFull());
  EXPECT_EQ(contents(fd.get()), "abcLONG!12345678");
  out.append("end");
  EXPECT_EQ(out.flush(), 0);
  EXPECT_EQ(contents(fd.get()), "abcLONG!12345678end");
}

TEST(BufferedWriter, FirstFailedWriteStaysAndNothingMoreIsWritten) {
  const UniqueFd file(::memfd_create("out", MFD_CLOEXEC));
  ASSERT_TRUE(file);
  // Open for reading only, a write to it fails with EBADF.
  const UniqueFd readOnly(
      ::open(("/proc/self/fd/" + std::to_string(file.get())).c_str(), O_RDONLY));
  ASSERT_TRUE(readOnly);
  BufferedWriter out(readOnly.get(), 4);
  out.append("12345");
  EXPECT_FALSE(out.flushWhenFull());
  EXPECT_EQ(out.error(), EBADF);
  // A writable descriptor does not clear the error: flush() still gives EBADF.
  out.setDescriptor(file.get());
  out.append("later");
  EXPECT_EQ(out.flush(), EBADF);
  EXPECT_EQ(contents(file.get()), "");
}

}  // namespace
}  // namespace sorvelin
