// The code page on the command line, end to end through the real sorvelin-converter: a search
// text the code page cannot hold, code pages the line rules cannot work in, a bad code page
// remembered, and settings that cannot be written or sit in no proper place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

constexpr char kHelpHint[] = " (--codepage help lists common ones)\n";

std::string settingsFile() { return configHome() + "/sorvelin/sorvelin-converter.conf"; }

// Each test starts and ends with nothing remembered.
class CodePageCommandLine : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove_all(configHome() + "/sorvelin"); }
  void TearDown() override { std::filesystem::remove_all(configHome() + "/sorvelin"); }

  // Writes the settings file directly, because the program refuses a name such as "utf-16" on its
  // command line and would not store it.
  void remember(const std::string& codePage) {
    std::filesystem::create_directories(configHome() + "/sorvelin");
    writeFile(settingsFile(), "[General]\ncodepage=" + codePage + "\n");
  }

  // Built before SetUp and destroyed after TearDown; the relative names the tests use, such as
  // a.sorv, lie in it.
  TempWorkingDir dir_;
};

struct Case {
  const char* what;
  std::vector<std::string> arguments;
  int status;
  std::string out;
  std::string err;
};

// Compares the status and both streams in full, so a warning too many fails as surely as a missing
// one. Entries of `environment` are NAME=value.
void expectRun(const Case& c, const std::vector<std::string>& environment = {}) {
  SCOPED_TRACE(c.what);
  const ProgramRun run = runConverter(c.arguments, {.environment = environment});
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
}

// A line whose "?" a converter's stand-in for a missing character would match, and lines of
// "Müller" in Latin-1 and in UTF-8.
const std::string kQuestionLine = "what?|x|X:\\q|r\r\n";
// The u with umlaut is the single byte FC here and the bytes C3 BC in the UTF-8 line, so a search
// text encoded for one cannot match the other.
const std::string kLatin1Line = "L1|M\xfcller|G:\\m\xfc|1|d\r\n";
const std::string kUtf8Line = "L2|M\xc3\xbcller|G:\\m\xc3\xbc|2|d\r\n";
const std::string kMueller = "M\xc3\xbcller";  // as a UTF-8 terminal gives it

TEST_F(CodePageCommandLine, SearchTextTheCodePageCannotHoldFindsNothingAndSaysSo) {
  writeFile("a.sorv", kQuestionLine + kLatin1Line);
  const auto missing = [](const std::string& character, const std::string& codePoint,
                          const std::string& page) {
    return "sorvelin-converter: \"" + character + "\" (" + codePoint +
           ") in the search text is not in code page " + page +
           ": no catalogue line can hold it, so nothing is found\n";
  };
  // In the first case a converter that turns the euro sign into "?" would search for "what?" and
  // wrongly find kQuestionLine. In the second, both U+1F600 and the infinity sign after it are
  // missing from windows-1252, and the message names just the first.
  const Case cases[] = {
      {"a converter that puts \"?\" in its place",
       {"--codepage", "iso-8859-1", "--search", "what\xe2\x82\xac"},
       0,
       "",
       missing("\xe2\x82\xac", "U+20AC", "ISO-8859-1")},
      {"the first of two missing, beyond the Basic Multilingual Plane",
       {"--codepage", "windows-1252", "--search", "M\xc3\xbc\xf0\x9f\x98\x80\xe2\x88\x9e"},
       0,
       "",
       missing("\xf0\x9f\x98\x80", "U+1F600", "windows-1252")},
      {"a text the code page holds still finds its line",
       {"--codepage", "iso-8859-1", "--search", kMueller},
       0,
       kLatin1Line,
       ""},
  };
  for (const Case& c : cases) expectRun(c);
}

// UTF-16 and UTF-32 put zero bytes between ASCII characters, ibm-1047 gives letters and bars other
// bytes, and Shift_JIS may hold a backslash's byte inside a character, so the bytes that divide a
// line could not be relied on.
TEST_F(CodePageCommandLine, CodePagesThatAreNotAsciiCompatibleAreRefusedAndNotRemembered) {
  writeFile("a.sorv", kUtf8Line);
  for (const char* name : {"utf-16", "UTF-32", "ibm-1047", "ISO-2022-JP", "UTF-7", "Shift_JIS"}) {
    expectRun({name,
               {"--codepage", name, "--search", "x"},
               2,
               "",
               "sorvelin-converter: Code page \"" + std::string(name) +
                   "\" is not ASCII-compatible: nothing was read" + kHelpHint});
  }
  EXPECT_FALSE(fileExists(settingsFile()));
}

// The conversions copy the catalogue's bytes and need no code page, so a bad name in the settings
// brings neither a warning nor another status.
TEST_F(CodePageCommandLine, UnusableCodePageRememberedNeverFailsAConversion) {
  writeFile("a.sorv", kUtf8Line);
  for (const char* stored : {"bogus", "utf-16"}) {
    SCOPED_TRACE(stored);
    remember(stored);
    expectRun({"cdcat", {"--cdcat"}, 0, " 0 Entry not converted\n", ""});
    EXPECT_EQ(readFile("import_cdcat.txt"), "L2\\m\xc3\xbcM\xc3\xbcller;0;Jun 15 13:37 2005\r\n");
    expectRun({"disclib", {"--disclib"}, 0, " 0 Entry not converted\n", ""});
    EXPECT_EQ(readFile("import_disclib.txt"), "\"L2\"|M\xc3\xbcller|\\m\xc3\xbc|2|d\r\n");
  }
}

// Two catalogues with the same line show that the warning comes once per run, not once per file.
TEST_F(CodePageCommandLine, SearchWarnsOnceOfAnUnusableCodePageRememberedAndUsesTheSystems) {
  writeFile("a.sorv", kUtf8Line);
  writeFile("b.sorv", kUtf8Line);
  remember("bogus");
  expectRun({"unknown",
             {"--search", kMueller},
             0,
             kUtf8Line + kUtf8Line,
             "sorvelin-converter: Unknown code page \"bogus\": the catalogues are read in the "
             "system's code page" +
                 std::string(kHelpHint)});
  // This name stays stored for the last run below, whose only message is about the name on its
  // command line.
  remember("utf-16");
  expectRun({"not ASCII-compatible",
             {"--search", kMueller},
             0,
             kUtf8Line + kUtf8Line,
             "sorvelin-converter: Code page \"utf-16\" is not ASCII-compatible: the catalogues "
             "are read in the system's code page" +
                 std::string(kHelpHint)});
  // A name given now is the user's mistake to fix, before anything is read.
  expectRun({"unknown name given now",
             {"--codepage", "nonsense", "--search", kMueller},
             2,
             "",
             "sorvelin-converter: Unknown code page \"nonsense\": nothing was read" +
                 std::string(kHelpHint)});
}

// The search finds the Latin-1 line and not the UTF-8 one, which proves that windows-1252 was in
// force although the settings could not be stored.
TEST_F(CodePageCommandLine, CodePageThatCannotBeRememberedIsUsedForThisRunAndSaysSo) {
  writeFile("a.sorv", kLatin1Line + kUtf8Line);
  // The settings' folder would be below a file.
  const std::string notAFolder = dir_.path() + "/config-file";
  // A plain file where a folder is needed fails with "Not a directory" even for root, whom
  // permission bits would not stop.
  writeFile(notAFolder, "");
  expectRun({"settings below a file",
             {"--codepage", "windows-1252", "--search", kMueller},
             0,
             kLatin1Line,
             "sorvelin-converter: Code page \"windows-1252\" is used for this run but not "
             "remembered: cannot write \"" +
                 notAFolder + "/sorvelin/sorvelin-converter.conf\": Not a directory\n"},
            {"XDG_CONFIG_HOME=" + notAFolder});
}

TEST_F(CodePageCommandLine, RelativeConfigHomeIsIgnored) {
  writeFile("a.sorv", kLatin1Line + kUtf8Line);
  ASSERT_EQ(::mkdir("home", 0777), 0);
  const std::vector<std::string> environment = {"XDG_CONFIG_HOME=relative-config",
                                                "HOME=" + dir_.path() + "/home"};
  expectRun({"given", {"--codepage", "windows-1252", "--cdcat"}, 0, " 0 Entry not converted\n", ""},
            environment);
  // No code page is given here: finding just the Latin-1 line shows that it was read back from the
  // place where the first run stored it.
  expectRun({"remembered", {"--search", kMueller}, 0, kLatin1Line, ""}, environment);
  EXPECT_FALSE(fileExists("relative-config"));
  EXPECT_EQ(readFile("home/.config/sorvelin/sorvelin-converter.conf"),
            "[General]\ncodepage=windows-1252\n");
}

}  // namespace
}  // namespace sorvelin::testing
