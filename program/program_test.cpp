// When a failed start is shown in a box as well as on standard error: a start that asked for
// the window, where nobody reads standard error (it is no terminal) and a display is named.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <QTest>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "program.h"
#include "test_working_dir.h"

namespace {

// What the program asked the box for, by the one operation at a time.
struct AskedBox {
  std::string programName;
  std::vector<std::string> qtArguments;
  std::string places;
  std::string text;
};
std::optional<AskedBox> gAsked;

void recordBox(const std::string& programName, const std::vector<std::string>& qtArguments,
               const std::string& places, const std::string& text) {
  gAsked = AskedBox{programName, qtArguments, places, text};
}

// A window that must not open in these runs.
int noWindow(const std::string&, const sorvelin::CommandLine&, const std::string&,
             const sorvelin::CodePageChoice&) {
  qFatal("the window was opened");
  return 0;
}

// Standard error sent to a pipe, or to a pseudo-terminal, while the object lives; what was
// written there is read at the end.
class StandardError {
 public:
  explicit StandardError(bool terminal) {
    saved_ = ::dup(STDERR_FILENO);
    int writer = -1;
    if (terminal) {
      if (::openpty(&reader_, &writer, nullptr, nullptr, nullptr) != 0) return;
    } else {
      int ends[2];
      if (::pipe(ends) != 0) return;
      reader_ = ends[0];
      writer = ends[1];
    }
    ::fcntl(reader_, F_SETFL, O_NONBLOCK);
    ::dup2(writer, STDERR_FILENO);
    ::close(writer);
  }
  ~StandardError() {
    restore();
    if (reader_ >= 0) ::close(reader_);
  }
  bool ready() const { return reader_ >= 0 && saved_ >= 0; }

  // Puts standard error back, and returns what it got.
  std::string restore() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
    }
    char buffer[4096];
    for (ssize_t got; reader_ >= 0 && (got = ::read(reader_, buffer, sizeof buffer)) > 0;)
      got_.append(buffer, std::size_t(got));
    return got_;
  }

 private:
  int saved_ = -1;
  int reader_ = -1;
  std::string got_;
};

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void failedStartIsShownWhereNobodyReadsStandardError_data();
  void failedStartIsShownWhereNobodyReadsStandardError();
};

void ProgramTest::failedStartIsShownWhereNobodyReadsStandardError_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<bool>("terminal");  // whether standard error is a terminal
  QTest::addColumn<QString>("display");
  QTest::addColumn<QString>("err");  // all of standard error
  QTest::addColumn<bool>("boxed");   // whether the box was asked for, with err's first line
  QTest::addColumn<QStringList>("qtArguments");

  const QString hint = "Try 'sorvelin-converter --help' for more information.\n";
  const QString bogus = "sorvelin-converter: Unknown option 'bogus'\n" + hint;
  const QString missing =
      "sorvelin-converter: Cannot enter folder \"missing\": No such file or directory\n";
  QTest::newRow("bad option") << QStringList{"--bogus"} << false << ":9" << bogus << true
                              << QStringList();
  QTest::newRow("bad option beside the window's")
      << QStringList{"--choose-folder", "--bogus"} << false << ":9" << bogus << true
      << QStringList();
  QTest::newRow("two folders") << QStringList{"a", "b"} << false << ":9"
                               << "sorvelin-converter: Unexpected argument \"b\"\n" + hint << true
                               << QStringList();
  QTest::newRow("folder that is not there")
      << QStringList{"missing"} << false << ":9" << missing << true << QStringList();
  QTest::newRow("folder to choose from, not there")
      << QStringList{"--choose-folder", "missing"} << false << ":9" << missing << true
      << QStringList();
  QTest::newRow("Qt's options for the box")
      << QStringList{"-style", "Fusion", "missing"} << false << ":9" << missing << true
      << QStringList{"-style", "Fusion"};
  // Not a start of the window: the command line's own failures are its alone.
  QTest::newRow("bad option of a conversion")
      << QStringList{"--cdcat", "--bogus"} << false << ":9" << bogus << false << QStringList();
  QTest::newRow("bad option with --help")
      << QStringList{"--help", "--bogus"} << false << ":9" << bogus << false << QStringList();
  QTest::newRow("conversion in a folder that is not there")
      << QStringList{"--cdcat", "missing"} << false << ":9" << missing << false << QStringList();
  // Started from a terminal, the line is there to read.
  QTest::newRow("on a terminal") << QStringList{"missing"} << true << ":9"
                                 << QString(missing).replace("\n", "\r\n") << false
                                 << QStringList();
  // No display: no box can be shown.
  QTest::newRow("no display") << QStringList{"missing"} << false << "" << missing << false
                              << QStringList();
}

void ProgramTest::failedStartIsShownWhereNobodyReadsStandardError() {
  QFETCH(QStringList, arguments);
  QFETCH(bool, terminal);
  QFETCH(QString, display);
  QFETCH(QString, err);
  QFETCH(bool, boxed);
  QFETCH(QStringList, qtArguments);
  sorvelin::testing::TestWorkingDir dir;
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) ::unsetenv(name);
  if (!display.isEmpty()) ::setenv("DISPLAY", display.toLocal8Bit().constData(), 1);

  std::vector<std::string> argvStrings{"sorvelin-converter"};
  for (const QString& argument : arguments) argvStrings.push_back(argument.toStdString());
  std::vector<char*> argv;
  for (std::string& argument : argvStrings) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int argc = int(argvStrings.size());

  gAsked.reset();
  StandardError standardError(terminal);
  QVERIFY(standardError.ready());
  const int status = sorvelin::runProgram(argc, argv.data(), noWindow, recordBox);
  const std::string written = standardError.restore();
  ::unsetenv("DISPLAY");

  QCOMPARE(status, 2);
  QCOMPARE(QString::fromStdString(written), err);
  QCOMPARE(gAsked.has_value(), boxed);
  if (!boxed) return;
  QCOMPARE(gAsked->programName, std::string("sorvelin-converter"));
  const QString firstLine = err.section('\n', 0, 0);
  QCOMPARE("sorvelin-converter: " + QString::fromStdString(gAsked->text), firstLine);
  QCOMPARE(QString::fromStdString(gAsked->places), QStringLiteral("X display \":9\""));
  QStringList asked;
  for (const std::string& argument : gAsked->qtArguments) asked << QString::fromStdString(argument);
  QCOMPARE(asked, qtArguments);
}

QTEST_APPLESS_MAIN(ProgramTest)
#include "program_test.moc"
