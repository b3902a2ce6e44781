// The progress line of a long run on a terminal, end to end on a pseudo-terminal: drawn once the
// run has lasted a second, never wrapping, stepped around by the messages and the results,
// removed at the end and by Ctrl+C, which never waits for a terminal whose output is stopped;
// never written where standard error is not a terminal, nor with --no-progress. A run lasts as long
// as the test likes by a lease on one catalogue file, which the program waits on until the test
// lets go.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "import_samples.h"
#include "lease_holder.h"
#include "program_run.h"
#include "repeated.h"
#include "temp_dir.h"
#include "terminal_screen.h"

namespace sorvelin::testing {
namespace {

using Lines = std::vector<std::string>;

// Lines that fail the Disclib bar check, enough that their messages are written while the
// conversion still runs, and what is said of them, their count last.
constexpr int kBarCheckLines = 3000;
const std::string kBarCheckCatalogue = repeated("D3|Bad| F:\\y|1|d\r\n", kBarCheckLines);
Lines barCheckMessages(const std::string& file) {
  Lines messages;
  for (int line = 1; line <= kBarCheckLines; ++line)
    messages.push_back("sorvelin-converter: " + file + ":" + std::to_string(line) +
                       ": Komischer Fehler");
  messages.push_back("sorvelin-converter: " + std::to_string(kBarCheckLines) +
                     " lines failed the bar check; each was written with an empty middle part");
  return messages;
}
const std::string kResult = " 0 Entry not converted";
const std::string kSearchResult = "disc|label|C:\\some\\path\\file.ext|123|date";
// More results than one block of the output, so that some are written while the line is shown.
constexpr int kManyResults = 7000;

// The texts of the progress lines drawn, each "\r<text>\033[K", in order.
Lines progressLines(const std::string& shown) {
  static const std::regex kDrawn("\r([^\r\n\033]+)\033\\[K");
  Lines lines;
  for (auto it = std::sregex_iterator(shown.begin(), shown.end(), kDrawn);
       it != std::sregex_iterator(); ++it)
    lines.push_back((*it)[1].str());
  return lines;
}

// Runs the program on a terminal `columns` wide while `leased` is leased, letting go once the
// terminal shows a progress line (or Ctrl+C typed then, with `interrupt`); the lease holder's
// end is in `letGo`.
ProgramRun runWhileLeased(const std::vector<std::string>& arguments, const std::string& leased,
                          unsigned short columns, bool interrupt, bool& letGo) {
  LeaseHolder holder(leased, F_WRLCK, LeaseHolder::LetGo::kWhenTold);
  EXPECT_EQ(holder.error(), "");
  TerminalOptions terminal;
  terminal.columns = columns;
  bool seen = false;
  terminal.onOutput = [&](const std::string& shown, int keyboard) {
    if (seen || progressLines(shown).empty()) return;
    seen = true;
    if (interrupt) {
      EXPECT_EQ(::write(keyboard, "\x03", 1), 1);
    } else {
      letGo = holder.letGo();
    }
  };
  ProgramRun run = runConverter(arguments, {.terminal = terminal});
  if (interrupt) letGo = holder.letGo();
  return run;
}

class TerminalProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = leasesUnavailable(); !reason.empty()) GTEST_SKIP() << reason;
  }

  TempWorkingDir dir_;
};

struct ShownCase {
  const char* what;
  std::vector<std::string> arguments;
  unsigned short columns;
  std::string leased;  // the second of the catalogue files
  std::string third;   // the catalogue file after it
  Lines screen;        // what the terminal shows at the end
};

TEST_F(TerminalProgress, LineIsShownWithinTheWidthAndOtherOutputStepsAroundIt) {
  // The count is wider than the terminal, which wraps it.
  Lines messagesThenResult;
  for (const std::string& line : barCheckMessages("c.sorv"))
    for (std::size_t at = 0; at < line.size(); at += 80)
      messagesThenResult.push_back(line.substr(at, 80));
  messagesThenResult.push_back(kResult);
  Lines results(2 + 3 + kManyResults, kSearchResult);
  const ShownCase cases[] = {
      {"messages during the conversion and its result",
       {"--disclib"},
       80,
       "b.sorv",
       kBarCheckCatalogue,
       messagesThenResult},
      {"results of a search on the same terminal",
       {"--search", "label"},
       80,
       "b.sorv",
       convertibleLines(kManyResults),
       results},
      {"the file name cut on a narrow terminal",
       {"--cdcat"},
       48,
       "b-catalogue-with-a-rather-long-name.sorv",
       convertibleLines(1),
       {kResult}},
  };
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    writeFile("a.sorv", convertibleLines(2));
    writeFile(c.leased, convertibleLines(3));
    writeFile("c.sorv", c.third);

    bool letGo = false;
    const ProgramRun run = runWhileLeased(c.arguments, c.leased, c.columns, false, letGo);
    EXPECT_TRUE(letGo) << "the program waited on the lease";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(terminalScreen(run.terminal, c.columns), c.screen);

    const Lines drawn = progressLines(run.terminal);
    ASSERT_FALSE(drawn.empty());
    // The one drawn while the program waited names the leased file, cut or whole.
    EXPECT_NE(drawn.front().find(c.leased.substr(0, 6)), std::string::npos) << drawn.front();
    EXPECT_NE(drawn.front().find(" of "), std::string::npos) << drawn.front();
    for (const std::string& line : drawn) EXPECT_LT(line.size(), c.columns) << line;
    // A conversion's result is its last word: no line is drawn after it.
    if (c.screen.back() == kResult) {
      const std::size_t result = run.terminal.rfind(kResult);
      ASSERT_NE(result, std::string::npos);
      EXPECT_EQ(run.terminal.substr(result), kResult + "\r\n");
    }
  }
}

// On a terminal that takes no escape sequences the line is cleared by spaces, as the program
// finds it: TERM=dumb, or no TERM at all.
TEST_F(TerminalProgress, DumbTerminalGetsNoEscapeSequence) {
  for (const char* term : {"TERM=dumb", "TERM="}) {
    SCOPED_TRACE(term);
    TempWorkingDir dir;
    writeFile("a.sorv", convertibleLines(2));
    writeFile("b.sorv", convertibleLines(3));
    LeaseHolder holder("b.sorv", F_WRLCK, LeaseHolder::LetGo::kWhenTold);
    ASSERT_EQ(holder.error(), "");
    TerminalOptions terminal;
    bool letGo = false;
    terminal.onOutput = [&](const std::string& shown, int) {
      if (!letGo && shown.find(" of ") != std::string::npos) letGo = holder.letGo();
    };
    const ProgramRun run = runConverter({"--cdcat"}, {.environment = {term}, .terminal = terminal});
    EXPECT_TRUE(letGo) << "the program waited on the lease";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.terminal.find('\033'), std::string::npos) << run.terminal;
    EXPECT_NE(run.terminal.find(" of "), std::string::npos) << run.terminal;
    // Cleared by spaces and a carriage return before the result, which is the last.
    const std::size_t result = run.terminal.rfind(kResult);
    ASSERT_NE(result, std::string::npos);
    EXPECT_EQ(run.terminal.substr(result), kResult + "\r\n");
    ASSERT_GT(result, 2u);
    EXPECT_EQ(run.terminal.substr(result - 2, 2), " \r") << run.terminal;
    std::vector<std::string> screen = terminalScreen(run.terminal, 80);
    for (std::string& line : screen) line.erase(line.find_last_not_of(' ') + 1);
    EXPECT_EQ(screen, Lines{kResult});
  }
}

// The threads of process `pid` now, from /proc; -1 when they cannot be read.
int threadsOf(pid_t pid) {
  DIR* const tasks = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
  if (!tasks) return -1;
  int threads = 0;
  while (const dirent* entry = ::readdir(tasks)) threads += entry->d_name[0] != '.';
  ::closedir(tasks);
  return threads;
}

struct HiddenCase {
  const char* what;
  std::vector<std::string> arguments;
  bool errorOnTerminal;
  bool drawn;            // the line is drawn: the case the others are held against
  std::string terminal;  // all the terminal gets
  std::string err;       // all a pipe on standard error gets
};

// Where no line is to be drawn, no thread is there to draw it: the program, held up on a lease
// mid-conversion, runs one thread fewer than where the line is drawn, so that whatever the time,
// no line ever comes, and nothing but the messages and the result reach the terminal.
TEST_F(TerminalProgress, NoneWithoutATerminalForErrorsOrWithNoProgress) {
  std::string messages;
  for (const std::string& line : barCheckMessages("b.sorv")) messages += line + "\n";
  const std::string onTerminal = std::regex_replace(messages, std::regex("\n"), "\r\n");
  const HiddenCase cases[] = {
      {"a terminal for errors", {"--disclib"}, true, true, "", ""},
      {"standard error a pipe", {"--disclib"}, false, false, kResult + "\r\n", messages},
      {"--no-progress",
       {"--disclib", "--no-progress"},
       true,
       false,
       onTerminal + kResult + "\r\n",
       ""},
  };
  int drawingThreads = -1;
  for (const HiddenCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    writeFile("a.sorv", convertibleLines(2));
    writeFile("b.sorv", kBarCheckCatalogue);
    LeaseHolder holder("b.sorv", F_WRLCK, LeaseHolder::LetGo::kWhenTold);
    ASSERT_EQ(holder.error(), "");
    TerminalOptions terminal;
    terminal.standardError = c.errorOnTerminal;
    bool letGo = false;
    int threads = -1;
    terminal.onStart = [&](pid_t program) {
      if (!holder.waitForBreak()) return;
      threads = threadsOf(program);
      letGo = holder.letGo();
    };
    const ProgramRun run = runConverter(c.arguments, {.terminal = terminal});
    EXPECT_TRUE(letGo) << "the program waited on the lease";
    ASSERT_GT(threads, 0) << "the program's threads were counted";
    EXPECT_EQ(run.status, 0);
    if (c.drawn) {
      drawingThreads = threads;
      continue;
    }
    EXPECT_EQ(threads, drawingThreads - 1);
    EXPECT_EQ(run.terminal, c.terminal);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(TerminalProgress, CtrlCErasesTheLineAndKeepsTheEarlierImportFile) {
  writeFile("a.sorv", convertibleLines(2));
  writeFile("b.sorv", convertibleLines(3));
  writeFile("import_cdcat.txt", kEarlierImport);
  bool letGo = false;
  const ProgramRun run = runWhileLeased({"--cdcat"}, "b.sorv", 80, true, letGo);
  EXPECT_TRUE(letGo) << "the program waited on the lease";
  EXPECT_EQ(run.status, 128 + SIGINT);
  EXPECT_FALSE(progressLines(run.terminal).empty());
  EXPECT_EQ(terminalScreen(run.terminal, 80), Lines{}) << run.terminal;
  EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", "b.sorv", "import_cdcat.txt"}));
  EXPECT_TRUE(readFile("import_cdcat.txt") == kEarlierImport);
}

// Stops or resumes the output of the terminal whose keyboard is `keyboard`, as Ctrl+S and Ctrl+Q
// do, but at once and for good: a stop by tcflow() holds until tcflow() ends it.
bool setTerminalOutput(int keyboard, int action) {
  char path[128];
  if (::ptsname_r(keyboard, path, sizeof path) != 0) return false;
  const int terminal = ::open(path, O_RDWR | O_NOCTTY);
  if (terminal < 0) return false;
  const bool done = ::tcflow(terminal, action) == 0;
  ::close(terminal);
  return done;
}

// Long enough for any machine to end a process; only a program that waits for the terminal
// meets it.
constexpr auto kNoWaitExpected = std::chrono::seconds(30);

TEST_F(TerminalProgress, EndingSignalWhileTheOutputIsStoppedEndsTheProgramAtOnce) {
  writeFile("a.sorv", convertibleLines(2));
  writeFile("b.sorv", convertibleLines(3));
  writeFile("import_cdcat.txt", kEarlierImport);
  LeaseHolder holder("b.sorv", F_WRLCK, LeaseHolder::LetGo::kWhenTold);
  ASSERT_EQ(holder.error(), "");

  // Resumes the output should the program wait for it, so that the test ends all the same.
  std::mutex mutex;
  std::condition_variable ended;
  bool runEnded = false;
  bool resumed = false;
  std::thread watchdog;
  TerminalOptions terminal;
  bool stopped = false;
  terminal.onOutput = [&](const std::string& shown, int keyboard) {
    if (stopped || progressLines(shown).empty()) return;
    stopped = setTerminalOutput(keyboard, TCOOFF);
    ASSERT_TRUE(stopped);
    watchdog = std::thread([&, keyboard] {
      std::unique_lock<std::mutex> lock(mutex);
      if (ended.wait_for(lock, kNoWaitExpected, [&] { return runEnded; })) return;
      resumed = setTerminalOutput(keyboard, TCOON);
    });
    // As Ctrl+C sends it, to the terminal's foreground process group; typed, it would also
    // resume the output.
    EXPECT_EQ(::kill(-::tcgetpgrp(keyboard), SIGINT), 0);
  };
  const ProgramRun run = runConverter({"--cdcat"}, {.terminal = terminal});
  {
    const std::lock_guard<std::mutex> lock(mutex);
    runEnded = true;
  }
  ended.notify_all();
  if (watchdog.joinable()) watchdog.join();
  (void)holder.letGo();

  ASSERT_TRUE(stopped) << "no progress line was drawn";
  EXPECT_FALSE(resumed) << "the program waited for the terminal's output to resume";
  EXPECT_EQ(run.status, 128 + SIGINT);
  EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", "b.sorv", "import_cdcat.txt"}));
  EXPECT_TRUE(readFile("import_cdcat.txt") == kEarlierImport);
}

}  // namespace
}  // namespace sorvelin::testing
