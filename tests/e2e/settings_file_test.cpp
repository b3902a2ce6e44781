// The settings file end to end through the real sorvelin-converter: only a regular file of at
// most 1 MiB is read or written; anything else in its place (a FIFO, which would hold the
// program at its start, a huge file) is warned of once and left alone, and a conversion does
// not open the settings at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

// "Müller" in Latin-1 and in UTF-8: which line a search finds tells the code page it read in.
const std::string kLatin1Line = "L1|M\xfcller|G:\\m\xfc|1|d\r\n";
const std::string kUtf8Line = "L2|M\xc3\xbcller|G:\\m\xc3\xbc|2|d\r\n";
const std::string kMueller = "M\xc3\xbcller";
const std::string kResult = " 0 Entry not converted\n";
const std::string kRemembered = "[General]\ncodepage=windows-1252\n";
constexpr off_t kMaxBytes = 1024 * 1024;

// A FIFO in the settings file's place, and whether anyone opened it for reading while the
// program ran: a writer waits in open() until a reader comes, each time one comes, and is let
// go at the end by opening it here.
class WatchedFifo {
 public:
  explicit WatchedFifo(std::string path) : path_(std::move(path)) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
    writer_ = std::thread([this] {
      while (true) {
        const int fd = ::open(path_.c_str(), O_WRONLY);
        if (!running_) break;
        openedWhileRunning_ = true;
        if (fd < 0) break;
        ::close(fd);  // the reader sees an empty file
      }
    });
  }

  // Whether the program opened it; called once the program has ended.
  bool openedByTheProgram() {
    running_ = false;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    writer_.join();
    if (fd >= 0) ::close(fd);
    return openedWhileRunning_;
  }

  ~WatchedFifo() {
    if (writer_.joinable()) (void)openedByTheProgram();
  }

 private:
  const std::string path_;
  std::atomic<bool> running_{true};
  std::atomic<bool> openedWhileRunning_{false};
  std::thread writer_;
};

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile("a.sorv", kLatin1Line + kUtf8Line);
    std::filesystem::create_directories(dir_.path() + "/config/sorvelin");
  }

  ProgramRun run(const std::vector<std::string>& arguments) {
    return runConverter(arguments, {.environment = {"XDG_CONFIG_HOME=" + dir_.path() + "/config"}});
  }

  std::string warning(const std::string& reason) const {
    return "sorvelin-converter: The settings file \"" + file_ + "\" " + reason +
           ": it is neither read nor written\n";
  }

  TempWorkingDir dir_;
  const std::string file_ = dir_.path() + "/config/sorvelin/sorvelin-converter.conf";
};

struct Case {
  const char* what;
  std::vector<std::string> arguments;
  std::string out;
  bool warned;  // of the settings file
};

TEST_F(SettingsFile, FifoInItsPlaceIsNeverOpenedAndWarnedOfOnceWhereSettingsAreWanted) {
  const Case cases[] = {
      {"a conversion", {"--cdcat"}, kResult, false},
      {"a search, in the system's code page", {"--search", kMueller}, kUtf8Line, true},
      {"a search with a code page given, used but not remembered",
       {"--codepage", "windows-1252", "--search", kMueller},
       kLatin1Line,
       true},
      {"a conversion with a code page to remember",
       {"--codepage", "cp850", "--disclib"},
       kResult,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file_);
    WatchedFifo fifo(file_);
    const ProgramRun result = run(c.arguments);
    EXPECT_FALSE(fifo.openedByTheProgram()) << "the program opened the FIFO";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.warned ? warning("is not a regular file") : "");
    struct stat st;
    ASSERT_EQ(::lstat(file_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
  }
}

TEST_F(SettingsFile, FileLargerThanOneMebibyteIsSetAsideAndOneThatSizeIsRead) {
  struct SizeCase {
    const char* what;
    off_t size;
    std::string out;
    std::string err;
  };
  const SizeCase cases[] = {
      {"1 MiB and a byte", kMaxBytes + 1, kUtf8Line, warning("is larger than 1 MiB")},
      {"1 MiB", kMaxBytes, kLatin1Line, ""},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The code page remembered, then blank lines up to the size.
    writeFile(file_, kRemembered + std::string(std::size_t(c.size) - kRemembered.size(), '\n'));
    const ProgramRun result = run({"--search", kMueller});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    // Set aside, it is not written either: a code page given is not remembered over it.
    if (!c.err.empty()) {
      const ProgramRun given = run({"--codepage", "cp850", "--search", kMueller});
      EXPECT_EQ(given.err, c.err);
      EXPECT_EQ(std::filesystem::file_size(file_), std::uintmax_t(c.size));
    }
  }
}

TEST_F(SettingsFile, LinkToARegularFileIsReadAndOneToADeviceIsSetAside) {
  writeFile("elsewhere.conf", kRemembered);
  std::filesystem::create_symlink(dir_.path() + "/elsewhere.conf", file_);
  const ProgramRun linked = run({"--search", kMueller});
  EXPECT_EQ(linked.out, kLatin1Line);
  EXPECT_EQ(linked.err, "");

  std::filesystem::remove(file_);
  std::filesystem::create_symlink("/dev/null", file_);
  const ProgramRun device = run({"--search", kMueller});
  EXPECT_EQ(device.status, 0);
  EXPECT_EQ(device.out, kUtf8Line);
  EXPECT_EQ(device.err, warning("is not a regular file"));
}

}  // namespace
}  // namespace sorvelin::testing
