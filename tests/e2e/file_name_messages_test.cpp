// Catalogue file names in the program's messages on standard error, end to end: a name that
// holds control characters or bytes that are not UTF-8 is shell-quoted, so that it stays on its
// one line and sends nothing to the terminal; any other name is shown as it is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace sorvelin::testing {
namespace {

struct Case {
  const char* what;
  std::string name;
  std::string inLine;     // the name as "<file>:<line>: <text>" shows it
  std::string inWarning;  // the name as a warning's text shows it
};

const std::string kEvilQuoted = "'evil'$'\\n''sorvelin-converter: all fine.sorv'";
const std::string kEscapeQuoted = "'e'$'\\033''[2J'$'\\033''[31mred.sorv'";
const std::string kLatin1Quoted = "'M'$'\\374''ller.sorv'";
const Case kNames[] = {
    {"plain", "b.sorv", "b.sorv", "\"b.sorv\""},
    {"UTF-8 beyond ASCII", "M\xc3\xbcller.sorv", "M\xc3\xbcller.sorv", "\"M\xc3\xbcller.sorv\""},
    {"newline that starts a message of its own", "evil\nsorvelin-converter: all fine.sorv",
     kEvilQuoted, kEvilQuoted},
    {"escape sequence", "e\x1b[2J\x1b[31mred.sorv", kEscapeQuoted, kEscapeQuoted},
    {"a byte that is not UTF-8", "M\xfcller.sorv", kLatin1Quoted, kLatin1Quoted},
};

// The Disclib bar check names the file and the line.
TEST(FileNameMessages, LineMessageShowsTheNameOnOneLine) {
  for (const Case& c : kNames) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    writeFile(c.name, "D3|Bad| F:\\y|1|d\r\n");
    const ProgramRun run = runConverter({"--disclib"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, " 0 Entry not converted\n");
    EXPECT_EQ(run.err, "sorvelin-converter: " + c.inLine +
                           ":1: Komischer Fehler\n"
                           "sorvelin-converter: 1 line failed the bar check; it was written "
                           "with an empty middle part\n");
  }
}

// The warning for a file that cannot be read, kept from a user who may not read it.
TEST(FileNameMessages, WarningShowsTheNameOnOneLine) {
  for (const Case& c : kNames) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    writeFile(c.name, "x\r\n");
    ASSERT_EQ(::chmod(c.name.c_str(), 0), 0);
    runUnprivileged([&] {
      const ProgramRun run = runConverter({"--search", ""});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "sorvelin-converter: Cannot read catalogue file " + c.inWarning +
                             ": Permission denied\n");
    });
  }
}

}  // namespace
}  // namespace sorvelin::testing
