#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "remaining_time.h"
#include "terminal_progress.h"
#include "terminal_screen.h"

namespace {

using namespace std::chrono_literals;
using sorvelin::RemainingTime;
using sorvelin::WalkProgress;

QByteArray bytesOf(const std::string& text) {
  return QByteArray(text.data(), qsizetype(text.size()));
}

constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;
constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

// A pseudo-terminal `columns` wide, as a user's terminal window: the progress is drawn on its
// side for programs, and what it shows is read from the other.
class PseudoTerminal {
 public:
  explicit PseudoTerminal(unsigned short columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    if (::openpty(&reader_, &program_, nullptr, nullptr, &size) != 0) reader_ = program_ = -1;
    if (reader_ >= 0) ::fcntl(reader_, F_SETFL, ::fcntl(reader_, F_GETFL) | O_NONBLOCK);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal() {
    if (program_ >= 0) ::close(program_);
    if (reader_ >= 0) ::close(reader_);
  }

  bool opened() const { return reader_ >= 0; }
  int fd() const { return program_; }

  // Everything the terminal has got so far; what was written has arrived by the time the
  // write returned.
  const std::string& shown() {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(reader_, buffer, sizeof buffer);
      if (got <= 0) break;
      shown_.append(buffer, std::size_t(got));
    }
    return shown_;
  }

 private:
  int reader_ = -1;
  int program_ = -1;
  std::string shown_;
};

// The screen's lines without the blanks at their ends, which a terminal shows as nothing.
std::vector<std::string> screenLines(const std::string& shown, std::size_t columns) {
  std::vector<std::string> lines = sorvelin::testing::terminalScreen(shown, columns);
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

// A clock that stands still but where the test sets it.
struct SetClock {
  std::atomic<std::int64_t> milliseconds{0};
  std::function<std::chrono::steady_clock::time_point()> now() {
    return [this] {
      return std::chrono::steady_clock::time_point(std::chrono::milliseconds(milliseconds.load()));
    };
  }
};

// TERM for the lifetime of the object, set back afterwards.
class TermVariable {
 public:
  explicit TermVariable(const std::optional<QByteArray>& value) {
    if (const char* earlier = std::getenv("TERM")) earlier_ = earlier;
    if (value) {
      ::setenv("TERM", value->constData(), 1);
    } else {
      ::unsetenv("TERM");
    }
  }
  ~TermVariable() {
    if (earlier_) {
      ::setenv("TERM", earlier_->c_str(), 1);
    } else {
      ::unsetenv("TERM");
    }
  }

 private:
  std::optional<std::string> earlier_;
};

}  // namespace

class TerminalProgressTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void lineShowsBytesRateAndFileWithinTheWidth_data();
  void lineShowsBytesRateAndFileWithinTheWidth();
  void timeLeftOnceTheRateIsSteady_data();
  void timeLeftOnceTheRateIsSteady();
  void lineOnATerminal_data();
  void lineOnATerminal();
};

void TerminalProgressTest::initTestCase() {
  // Widths as a UTF-8 terminal shows them.
  QVERIFY(std::setlocale(LC_CTYPE, "C.UTF-8"));
}

void TerminalProgressTest::lineShowsBytesRateAndFileWithinTheWidth_data() {
  QTest::addColumn<qulonglong>("done");
  QTest::addColumn<qulonglong>("total");
  QTest::addColumn<QByteArray>("fileName");
  QTest::addColumn<int>("elapsedMs");
  QTest::addColumn<int>("leftSeconds");  // -1: not known
  QTest::addColumn<int>("columns");
  QTest::addColumn<QByteArray>("line");

  QTest::newRow("gibibytes") << qulonglong(kGiB * 3 / 2) << qulonglong(2 * kGiB)
                             << QByteArray("disc12.sorv") << 2000 << -1 << 80
                             << QByteArray(
                                    "1.5 GiB of 2.0 GiB (75%)  768 MiB/s  0:02  disc12.sorv");
  QTest::newRow("time left") << qulonglong(kGiB * 3 / 2) << qulonglong(2 * kGiB)
                             << QByteArray("disc12.sorv") << 2000 << 1 << 80
                             << QByteArray(
                                    "1.5 GiB of 2.0 GiB (75%)  768 MiB/s  0:02  0:01 left  "
                                    "disc12.sorv");
  QTest::newRow("minutes") << qulonglong(kGiB) << qulonglong(2 * kGiB) << QByteArray("a.sorv")
                           << 754999 << 754 << 80
                           << QByteArray(
                                  "1.0 GiB of 2.0 GiB (50%)  1.4 MiB/s  12:34  12:34 left  "
                                  "a.sorv");
  QTest::newRow("hours") << qulonglong(kGiB) << qulonglong(3 * kGiB) << QByteArray("a.sorv")
                         << 3723000 << 7446 << 80
                         << QByteArray(
                                "1.0 GiB of 3.0 GiB (33%)  282 KiB/s  1:02:03  2:04:06 left  "
                                "a.sorv");
  QTest::newRow("bytes") << qulonglong(512) << qulonglong(1000) << QByteArray("a.sorv") << 1000
                         << -1 << 80 << QByteArray("512 B of 1000 B (51%)  512 B/s  0:01  a.sorv");
  QTest::newRow("hundreds of a unit")
      << qulonglong(300 << 20) << qulonglong(900 << 20) << QByteArray("a.sorv") << 3000 << -1 << 80
      << QByteArray("300 MiB of 900 MiB (33%)  100 MiB/s  0:03  a.sorv");
  // A file grown since the walk measured it.
  QTest::newRow("past the total") << qulonglong(3072) << qulonglong(2048) << QByteArray("a.sorv")
                                  << 1000 << -1 << 80
                                  << QByteArray(
                                         "3.0 KiB of 2.0 KiB (100%)  3.0 KiB/s  0:01  a.sorv");
  QTest::newRow("nothing to read") << qulonglong(0) << qulonglong(0) << QByteArray() << 1500 << -1
                                   << 80 << QByteArray("0 B of 0 B  0 B/s  0:01");
  QTest::newRow("name cut to the width")
      << qulonglong(512) << qulonglong(1000) << QByteArray("a-rather-long-catalogue-name.sorv")
      << 1000 << -1 << 51 << QByteArray("512 B of 1000 B (51%)  512 B/s  0:01  a-rather-...");
  QTest::newRow("name just fitting")
      << qulonglong(512) << qulonglong(1000) << QByteArray("abcdefghijkl") << 1000 << -1 << 51
      << QByteArray("512 B of 1000 B (51%)  512 B/s  0:01  abcdefghijkl");
  QTest::newRow("no room for the name")
      << qulonglong(512) << qulonglong(1000) << QByteArray("a.sorv") << 1000 << -1 << 41
      << QByteArray("512 B of 1000 B (51%)  512 B/s  0:01");
  QTest::newRow("time left cut on a narrow terminal")
      << qulonglong(512) << qulonglong(1000) << QByteArray("a.sorv") << 1000 << 1 << 41
      << QByteArray("512 B of 1000 B (51%)  512 B/s  0:01  0:");
  QTest::newRow("narrow terminal") << qulonglong(512) << qulonglong(1000) << QByteArray("a.sorv")
                                   << 1000 << -1 << 10 << QByteArray("512 B of ");
  QTest::newRow("no columns") << qulonglong(512) << qulonglong(1000) << QByteArray("a.sorv") << 1000
                              << -1 << 0 << QByteArray();
  QTest::newRow("control characters quoted")
      << qulonglong(512) << qulonglong(1000) << QByteArray("evil\x1b[2Jname.sorv") << 1000 << -1
      << 80 << QByteArray("512 B of 1000 B (51%)  512 B/s  0:01  'evil'$'\\033''[2Jname.sorv'");
  // Each of these takes two columns: the cut leaves out the one that would take the last.
  QTest::newRow("wide characters cut between them")
      << qulonglong(512) << qulonglong(1000)
      << QByteArray("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe7\x9b\xae\xe9\x8c\xb2.sorv")
      << 1000 << -1 << 49
      << QByteArray(
             "512 B of 1000 B (51%)  512 B/s  0:01  \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e...");
  QTest::newRow("accented letters take one column each")
      << qulonglong(512) << qulonglong(1000) << QByteArray("\xc3\xa9t\xc3\xa9.sorv") << 1000 << -1
      << 80 << QByteArray("512 B of 1000 B (51%)  512 B/s  0:01  \xc3\xa9t\xc3\xa9.sorv");
}

void TerminalProgressTest::lineShowsBytesRateAndFileWithinTheWidth() {
  QFETCH(qulonglong, done);
  QFETCH(qulonglong, total);
  QFETCH(QByteArray, fileName);
  QFETCH(int, elapsedMs);
  QFETCH(int, leftSeconds);
  QFETCH(int, columns);
  QFETCH(QByteArray, line);
  WalkProgress::Snapshot now;
  now.done = done;
  now.total = total;
  now.fileName = fileName.toStdString();
  const std::optional<std::chrono::seconds> left =
      leftSeconds < 0 ? std::nullopt : std::optional(std::chrono::seconds(leftSeconds));
  QCOMPARE(
      bytesOf(sorvelin::progressLineText(now, std::chrono::milliseconds(elapsedMs), left, columns)),
      line);
}

// Samples of an operation: the bytes done at each second from `from` to `to`, `start` at `from` and
// `perSecond` more each second.
struct Stretch {
  int from;
  int to;
  qulonglong start;
  qulonglong perSecond;
};
Q_DECLARE_METATYPE(std::vector<Stretch>)

void TerminalProgressTest::timeLeftOnceTheRateIsSteady_data() {
  QTest::addColumn<std::vector<Stretch>>("run");
  QTest::addColumn<qulonglong>("total");
  QTest::addColumn<int>("left");  // seconds, -1 for none
  const qulonglong total = 1000 * kMiB;
  QTest::newRow("steady for long enough")
      << std::vector<Stretch>{{0, 6, 0, 10 * kMiB}} << total << 94;
  QTest::newRow("rounded up to the next second")
      << std::vector<Stretch>{{0, 6, 0, 7 * kMiB}} << total << 137;
  QTest::newRow("not yet long enough") << std::vector<Stretch>{{0, 3, 0, 10 * kMiB}} << total << -1;
  // The cache ran out: the later half is three times as slow as the whole.
  QTest::newRow("just slowed down")
      << std::vector<Stretch>{{0, 5, 0, 30 * kMiB}, {6, 9, 160 * kMiB, 10 * kMiB}} << total << -1;
  QTest::newRow("just sped up") << std::vector<Stretch>{{0, 5, 0, 10 * kMiB},
                                                        {6, 9, 60 * kMiB, 30 * kMiB}}
                                << total << -1;
  // Once the slower rate has held for the whole window, it is the one the estimate takes.
  QTest::newRow("steady again at the new rate")
      << std::vector<Stretch>{{0, 5, 0, 30 * kMiB}, {6, 20, 160 * kMiB, 10 * kMiB}} << total << 70;
  QTest::newRow("stalled") << std::vector<Stretch>{{0, 8, 5 * kMiB, 0}} << total << -1;
  QTest::newRow("the total reached") << std::vector<Stretch>{{0, 10, 0, 100 * kMiB}} << total << -1;
}

void TerminalProgressTest::timeLeftOnceTheRateIsSteady() {
  QFETCH(std::vector<Stretch>, run);
  QFETCH(qulonglong, total);
  QFETCH(int, left);
  RemainingTime remaining;
  for (const Stretch& stretch : run)
    for (int second = stretch.from; second <= stretch.to; ++second)
      remaining.add(std::chrono::seconds(second),
                    stretch.start + stretch.perSecond * qulonglong(second - stretch.from));
  const std::optional<std::chrono::seconds> estimate = remaining.left(total);
  QCOMPARE(estimate ? int(estimate->count()) : -1, left);
}

// The line on a terminal as a conversion draws it: stepped around by a message, with the time
// elapsed and, once the rate has held, the time left; cleared by spaces where TERM names no
// terminal that takes escape sequences; and never drawn after the result line.
void TerminalProgressTest::lineOnATerminal_data() {
  QTest::addColumn<std::optional<QByteArray>>("term");
  QTest::addColumn<bool>("escapes");  // whether the line is cleared by ESC [ K
  QTest::newRow("TERM=dumb") << std::optional<QByteArray>("dumb") << false;
  QTest::newRow("TERM unset") << std::optional<QByteArray>() << false;
  QTest::newRow("TERM=xterm-256color") << std::optional<QByteArray>("xterm-256color") << true;
}

void TerminalProgressTest::lineOnATerminal() {
  QFETCH(std::optional<QByteArray>, term);
  QFETCH(bool, escapes);
  const TermVariable termVariable(term);
  constexpr unsigned short kColumns = 80;
  PseudoTerminal terminal(kColumns);
  QVERIFY(terminal.opened());
  SetClock clock;
  // The quiet time is an hour: its own thread never draws in this test, and every line is
  // drawn by a write passing once the clock has been set past it.
  sorvelin::ProgressTimings timings;
  timings.quietTime = 1h;
  timings.redrawInterval = 1h;
  timings.now = clock.now();
  sorvelin::TerminalProgress progress(terminal.fd(), true, timings);
  WalkProgress* walk = progress.walkProgress();
  QVERIFY(walk);
  walk->begin(4000 * kMiB);
  walk->enterFile("a-longer-name.sorv");
  const auto passLine = [&](const std::string& text) {
    progress.pass(terminal.fd(), [&] {
      QVERIFY(::write(terminal.fd(), text.data(), text.size()) == ssize_t(text.size()));
    });
  };

  passLine("before the quiet time\n");
  QCOMPARE(terminal.shown(), std::string("before the quiet time\r\n"));

  // A MiB a second from the start, one line a second.
  std::vector<QByteArray> drawn;
  for (int second = 3600; second <= 3608; ++second) {
    clock.milliseconds = second * 1000;
    walk->advance(std::uint64_t(second) * kMiB);
    if (second == 3606) walk->enterFile("b.sorv");
    passLine("");
    drawn.push_back(bytesOf(screenLines(terminal.shown(), kColumns).back()));
  }
  QCOMPARE(drawn.front(), "3.5 GiB of 3.9 GiB (90%)  1.0 MiB/s  1:00:00  a-longer-name.sorv");
  // Left from four seconds of a steady rate on.
  QCOMPARE(drawn.at(3), "3.5 GiB of 3.9 GiB (90%)  1.0 MiB/s  1:00:03  a-longer-name.sorv");
  QCOMPARE(drawn.at(4),
           "3.5 GiB of 3.9 GiB (90%)  1.0 MiB/s  1:00:04  6:36 left  a-longer-name.sorv");
  // A shorter line leaves nothing of the longer one before it.
  QCOMPARE(drawn.back(), "3.5 GiB of 3.9 GiB (90%)  1.0 MiB/s  1:00:08  6:32 left  b.sorv");

  passLine("a message\n");
  QVERIFY(screenLines(terminal.shown(), kColumns).back().starts_with("3.5 GiB of 3.9 GiB"));

  // The result, after the drawing has ended as a conversion's message box ends it: the line
  // is gone, and stays gone.
  sorvelin::endDrawing(&progress);
  clock.milliseconds = 3700 * 1000;
  passLine(" 0 Entry not converted\n");
  const std::string shown = terminal.shown();
  const std::size_t result = shown.find(" 0 Entry not converted\r\n");
  QVERIFY(result != std::string::npos);
  QCOMPARE(shown.substr(result), std::string(" 0 Entry not converted\r\n"));
  progress.finish();
  QCOMPARE(terminal.shown(), shown);
  QCOMPARE(
      screenLines(shown, kColumns),
      (std::vector<std::string>{"before the quiet time", "a message", " 0 Entry not converted"}));

  QCOMPARE(shown.find('\033') != std::string::npos, escapes);
  if (!escapes) {
    // Cleared by spaces over the longest line drawn, never past the last column but one.
    const std::string blank = "\r" + std::string(drawn.at(4).size(), ' ') + "\r";
    QVERIFY(shown.find(blank) != std::string::npos);
    for (const std::string& line : sorvelin::testing::terminalScreen(shown, kColumns))
      QVERIFY2(line.size() < kColumns, line.c_str());
  }
}

QTEST_APPLESS_MAIN(TerminalProgressTest)
#include "terminal_progress_test.moc"
