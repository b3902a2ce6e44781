/*
 * Drives the writer's hand-over against a real file and against a device that refuses every write,
 * with finish() as the point where the outcome of earlier submit() calls is known.
 */
#include "background_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"
#include "unique_fd.h"

namespace sorvelin {
namespace {

using testing::readFile;
using testing::TempWorkingDir;

TEST(BackgroundWriter, WritesEveryBlockInOrder) {
  TempWorkingDir dir;
  UniqueFd fd(::open("out", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  ASSERT_TRUE(fd);
  std::string expected;
  {
    BackgroundWriter writer(fd.get());
    std::string block;
    for (int i = 0; i < 200; ++i) {
      // Sizes run from 1000 to 8363 bytes and neighbouring blocks differ in letter, so a lost,
      // repeated or swapped block changes the file.
      block.assign(1000 + i * 37, char('a' + i % 26));
      expected += block;
      writer.submit(block);
      EXPECT_TRUE(block.empty());
    }
    block = "tail";
    expected += block;
    writer.submit(block);
    EXPECT_EQ(writer.finish(), 0);
  }
  EXPECT_TRUE(readFile("out") == expected);
}

TEST(BackgroundWriter, FirstFailureIsKeptAndEndsTheWriting) {
  // Every write to /dev/full fails as on a full disk.
  UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full);
  BackgroundWriter writer(full.get());
  std::string block = "lost";
  writer.submit(block);
  EXPECT_EQ(writer.finish(), ENOSPC);
  // The kept error makes submit() empty this block without handing it to the thread.
  block = "not written either";
  writer.submit(block);
  EXPECT_TRUE(block.empty());
  EXPECT_EQ(writer.finish(), ENOSPC);
}

}  // namespace
}  // namespace sorvelin
