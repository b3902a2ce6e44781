// The way tests run the program: as the user the permissions bind, it still has settings of its
// own to remember things in, as any user has.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace sorvelin::testing {
namespace {

TEST(ProgramRun, UnprivilegedUserHasSettingsOfItsOwnThatTheProgramRemembers) {
  const std::string latin1Line = "L1|M\xfcller|G:\\m\xfc|1|d\r\n";
  const std::string mueller = "M\xc3\xbcller";  // as a UTF-8 terminal gives it
  TempWorkingDir dir;
  writeFile("c.sorv", latin1Line + "L2|M\xc3\xbcller|G:\\m\xc3\xbc|2|d\r\n");
  runUnprivileged([&] {
    const ProgramRun given = runConverter({"--codepage", "windows-1252", "--search", mueller});
    EXPECT_EQ(given.status, 0);
    EXPECT_EQ(given.out, latin1Line);
    EXPECT_EQ(given.err, "");
    const ProgramRun remembered = runConverter({"--search", mueller});
    EXPECT_EQ(remembered.status, 0);
    EXPECT_EQ(remembered.out, latin1Line) << "the code page given before is remembered";
    EXPECT_EQ(remembered.err, "");
  });
}

}  // namespace
}  // namespace sorvelin::testing
