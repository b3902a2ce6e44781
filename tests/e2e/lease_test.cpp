// Files on which another program holds a lease, end to end: an operation that opens one waits,
// as ordinary programs do, until the kernel has had the holder let go, and then ends as it
// would without the lease.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "import_samples.h"
#include "operation.h"
#include "temp_dir.h"
#include "unique_fd.h"
#include "unprivileged.h"

namespace sorvelin::testing {
namespace {

using Lines = std::vector<std::string>;

// A forked child that holds a lease of `type` (F_RDLCK or F_WRLCK) on the file `name`, lets go
// when the kernel tells it that another program opens the file, and then ends.
class LeaseHolder {
 public:
  LeaseHolder(const std::string& name, int type);
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;
  ~LeaseHolder() { letGo(); }

  // Empty once the lease is held; otherwise why it is not.
  const std::string& error() const { return error_; }
  // Waits for the holder to end; true when it ended because it was told to let go.
  bool letGo();

 private:
  pid_t pid_ = -1;
  std::string error_;
};

// How long the holder waits to be told to let go, far beyond any lease-break time, so that a
// test whose operation never opens the file still ends.
constexpr timespec kNoBreakBound{600, 0};

LeaseHolder::LeaseHolder(const std::string& name, int type) {
  int ready[2];
  if (::pipe(ready) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  std::fflush(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  if (pid_ == 0) {
    ::close(ready[0]);
    // The kernel tells a lease holder with SIGIO, which here is waited for instead of handled.
    sigset_t breakSignal;
    sigemptyset(&breakSignal);
    sigaddset(&breakSignal, SIGIO);
    ::sigprocmask(SIG_BLOCK, &breakSignal, nullptr);
    const UniqueFd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    int result = fd && ::fcntl(fd.get(), F_SETLEASE, type) == 0 ? 0 : errno;
    if (::write(ready[1], &result, sizeof result) != sizeof result || result != 0) ::_exit(2);
    if (::sigtimedwait(&breakSignal, nullptr, &kNoBreakBound) != SIGIO) ::_exit(1);
    ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
    ::_exit(0);
  }
  ::close(ready[1]);
  int result = 0;
  if (::read(ready[0], &result, sizeof result) != sizeof result) result = EIO;
  ::close(ready[0]);
  if (result != 0) error_ = std::string("cannot take a lease: ") + std::strerror(result);
}

bool LeaseHolder::letGo() {
  if (pid_ <= 0) return false;
  int status = 0;
  const bool reaped = ::waitpid(std::exchange(pid_, -1), &status, 0) > 0;
  return reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct LeaseCase {
  const char* what;
  Operation operation;
  const char* leasedFile;
  int leaseType;
};

const LeaseCase kLeaseCases[] = {
    // Opening the earlier import file to take over its mode breaks the lease.
    {"a read lease on the import file", Operation::kCdCat, "import_cdcat.txt", F_RDLCK},
    {"a read lease on the import file", Operation::kDisclib, "import_disclib.txt", F_RDLCK},
    {"a write lease on a catalogue file", Operation::kCdCat, "a.sorv", F_WRLCK},
    {"a write lease on a catalogue file", Operation::kSearch, "a.sorv", F_WRLCK},
};

// Runs every case in the working directory, as the user the process is now.
void expectEachOperationWaitsForTheLease() {
  for (const LeaseCase& c : kLeaseCases) {
    SCOPED_TRACE(std::string(c.what) + ", " + operationName(c.operation));
    writeFile("a.sorv", convertibleLines(3));
    writeFile("import_cdcat.txt", kEarlierImport);
    writeFile("import_disclib.txt", kEarlierImport);
    LeaseHolder holder(c.leasedFile, c.leaseType);
    ASSERT_EQ(holder.error(), "");

    const Outcome outcome = runOperation(c.operation, {"a.sorv"}, "C:\\some");
    EXPECT_TRUE(holder.letGo()) << "the holder was told to let go";
    switch (c.operation) {
      case Operation::kSearch:
        EXPECT_TRUE(outcome.messages.empty());
        EXPECT_EQ(outcome.results, Lines(3, "disc|label|C:\\some\\path\\file.ext|123|date"));
        break;
      case Operation::kCdCat:
        EXPECT_EQ(outcome.messages, std::vector{resultMessage("0")});
        EXPECT_TRUE(readFile("import_cdcat.txt") == convertedCdCatLines(3));
        break;
      case Operation::kDisclib:
        EXPECT_EQ(outcome.messages, std::vector{resultMessage("0")});
        EXPECT_TRUE(readFile("import_disclib.txt") == convertedDisclibLines(3));
        break;
    }
    EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", "import_cdcat.txt", "import_disclib.txt"}));
  }
}

// Why leases cannot be tried on this machine, or empty when they can.
std::string leasesUnavailable() {
  writeFile("probe", "");
  const UniqueFd fd(::open("probe", O_RDONLY | O_CLOEXEC));
  std::string reason;
  if (!fd || ::fcntl(fd.get(), F_SETLEASE, F_RDLCK) != 0) {
    reason = std::string("this machine gives no leases: ") + std::strerror(errno);
  } else {
    ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
  }
  ::unlink("probe");
  return reason;
}

TEST(Leases, OperationWaitsUntilTheHolderLetsGo) {
  TempWorkingDir dir;
  if (const std::string reason = leasesUnavailable(); !reason.empty()) GTEST_SKIP() << reason;
  expectEachOperationWaitsForTheLease();
}

// A user's own files, leased by another of the user's programs, as most leases are met.
TEST(Leases, OperationOfAnUnprivilegedUserWaitsUntilTheHolderLetsGo) {
  TempWorkingDir dir;
  if (const std::string reason = leasesUnavailable(); !reason.empty()) GTEST_SKIP() << reason;
  runUnprivileged(expectEachOperationWaitsForTheLease);
}

}  // namespace
}  // namespace sorvelin::testing
