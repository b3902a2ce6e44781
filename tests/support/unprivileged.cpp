/*
 * As root, runs the steps in a forked child that gives up its privileges, and turns the child's
 * exit status into the calling test's result: 0 passes, 77 skips, and any other status or death by
 * a signal fails. Failures recorded in the child stay in its own memory, so the parent learns of
 * them through that status.
 */
#include "unprivileged.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "test_folders.h"

namespace sorvelin::testing {
namespace {

constexpr uid_t kNobody = 65534;
// The child's exit status when it could not give up root.
constexpr int kCannotDropRoot = 77;

}  // namespace

void runUnprivileged(const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  // Made here, so that they go when this process ends: the child leaves them behind.
  ASSERT_EQ(desktopFolders().error, "");
  // fork copies unwritten stdio buffers, which both processes would then print.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno);
  if (pid == 0) {
    if (const std::string error = useDesktopFoldersOf(kNobody, kNobody); !error.empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::fflush(nullptr);
      ::_exit(1);
    }
    // The uid is changed last: once it is no longer root's, the other calls would be refused.
    if (::chown(".", kNobody, kNobody) != 0 || ::setgroups(0, nullptr) != 0 ||
        ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
      std::fprintf(stderr, "cannot become uid %u: %s\n", unsigned(kNobody), std::strerror(errno));
      std::fflush(nullptr);
      ::_exit(kCannotDropRoot);
    }
    body();
    // _exit writes out no stdio buffers, so the output of the steps would be lost without this.
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDropRoot)
    GTEST_SKIP() << "this machine lets root not become an unprivileged user";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the steps run as uid " << kNobody << " failed (see their output above)";
}

}  // namespace sorvelin::testing
