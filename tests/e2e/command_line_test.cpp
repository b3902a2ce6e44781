// The program's command line, end to end: the real sorvelin-converter run with no display to
// reach (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed), and what it writes to standard
// output, standard error and the import files, and the status it ends with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace sorvelin::testing {
namespace {

constexpr char kResult2[] = " 2 Entry not converted\n";
constexpr char kUsageHint[] = "Try 'sorvelin-converter --help' for more information.\n";

// Three catalogues, as their lines are listed: one line of a.sorv has no drive marker, line 3
// of b.sorv fails the Disclib bar check, c.sorv holds bytes beyond ASCII (Latin-1 and UTF-8)
// and, in the file, an empty line after them. A folder "other" holds one more.
const std::string kLinesA = "D1|Label|C:\\dir\\file.txt|10|2005-06-15\r\nD1|Label|no drive|0|x\r\n";
const std::string kLinesB =
    "D2|Other|E:\\x.doc|5|d\r\nD2|Other|E:\\y.doc|5|d\r\nD3|Bad| F:\\y|1|d\r\n";
const std::string kLinesC = "L1|M\xfcller|G:\\m\xfc|1|d\r\nL2|M\xc3\xbcller|G:\\m\xc3\xbc|2|d\r\n";

void writeCatalogues() {
  writeFile("a.sorv", kLinesA);
  writeFile("b.sorv", kLinesB);
  writeFile("c.sorv", kLinesC + "\r\n");
  ASSERT_EQ(::mkdir("other", 0777), 0);
  writeFile("other/x.sorv", "X|x|C:\\x|1|d\r\n");
}

// What the conversions make of each.
const std::string kCdCatA = "D1\\dir\\file.txtLabel;0;Jun 15 13:37 2005\r\n";
const std::string kCdCatB =
    "D2\\x.docOther;0;Jun 15 13:37 2005\r\n"
    "D2\\y.docOther;0;Jun 15 13:37 2005\r\n"
    "D3\\yBad;0;Jun 15 13:37 2005\r\n";
const std::string kCdCatC =
    "L1\\m\xfcM\xfcller;0;Jun 15 13:37 2005\r\n"
    "L2\\m\xc3\xbcM\xc3\xbcller;0;Jun 15 13:37 2005\r\n";
const std::string kDisclibA = "\"D1\"|Label|\\dir\\file.txt|10|2005-06-15\r\n";
const std::string kDisclibB =
    "\"D2\"|Other|\\x.doc|5|d\r\n\"D2\"|Other|\\y.doc|5|d\r\n\"D3\"|\\y|1|d\r\n";
const std::string kDisclibC =
    "\"L1\"|M\xfcller|\\m\xfc|1|d\r\n\"L2\"|M\xc3\xbcller|\\m\xc3\xbc|2|d\r\n";

// Every import file a run may leave, with the folder it is in.
const char* const kImportFiles[] = {"import_cdcat.txt", "import_disclib.txt",
                                    "other/import_cdcat.txt", "other/import_disclib.txt"};

struct Case {
  const char* what;
  std::vector<std::string> arguments;
  int status;
  std::optional<std::string> out;  // all of standard output; nullopt: see outHolds
  std::string err;
  std::vector<std::pair<std::string, std::string>> importFiles;  // the only ones left, and bytes
  std::vector<std::string> outHolds = {};  // texts standard output holds, when `out` is nullopt
  Output output = Output::kCaptured;
  void (*prepare)() = nullptr;  // a fault put in place before the run
  bool unprivileged = false;    // run as a user whom the permissions bind
};

void expectRun(const Case& c) {
  const ProgramRun run = runConverter(c.arguments, {.output = c.output});
  EXPECT_EQ(run.status, c.status);
  if (c.out) {
    EXPECT_EQ(run.out, *c.out);
  }
  for (const std::string& text : c.outHolds)
    EXPECT_NE(run.out.find(text), std::string::npos) << "no " << text << " in\n" << run.out;
  EXPECT_EQ(run.err, c.err);
  for (const char* name : kImportFiles) {
    std::optional<std::string> expected;
    for (const auto& [file, bytes] : c.importFiles)
      if (file == name) expected = bytes;
    if (expected) {
      EXPECT_EQ(readFile(name), *expected) << name;
    } else {
      EXPECT_FALSE(fileExists(name)) << name;
    }
  }
}

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    writeCatalogues();
    if (c.prepare) c.prepare();
    if (c.unprivileged) {
      runUnprivileged([&] { expectRun(c); });
    } else {
      expectRun(c);
    }
  }
}

TEST(CommandLine, ConvertsLikeTheButtonsWithMessagesOnStandardError) {
  const std::string barCheck = "sorvelin-converter: b.sorv:3: Komischer Fehler\n";
  runCases({
      {"cdcat", {"--cdcat"}, 0, kResult2, "", {{"import_cdcat.txt", kCdCatA + kCdCatB + kCdCatC}}},
      {"disclib",
       {"--disclib"},
       0,
       kResult2,
       barCheck,
       {{"import_disclib.txt", kDisclibA + kDisclibB + kDisclibC}}},
      {"cdcat in the folder given",
       {"--cdcat", "other"},
       0,
       " 0 Entry not converted\n",
       "",
       {{"other/import_cdcat.txt", "X\\xx;0;Jun 15 13:37 2005\r\n"}}},
      {"disclib in the folder given first",
       {"other", "--disclib"},
       0,
       " 0 Entry not converted\n",
       "",
       {{"other/import_disclib.txt", "\"X\"|x|\\x|1|d\r\n"}}},
      {"disclib in the folder of the catalogue file given",
       {"--disclib", "other/x.sorv"},
       0,
       " 0 Entry not converted\n",
       "",
       {{"other/import_disclib.txt", "\"X\"|x|\\x|1|d\r\n"}}},
      {"cdcat in the folder of a catalogue file here",
       {"--cdcat", "b.sorv"},
       0,
       kResult2,
       "",
       {{"import_cdcat.txt", kCdCatA + kCdCatB + kCdCatC}}},
  });
}

TEST(CommandLine, SearchWritesTheLinesAsTheyStandWithCrLf) {
  runCases({
      {"a text",
       {"--search", "Other"},
       0,
       "D2|Other|E:\\x.doc|5|d\r\nD2|Other|E:\\y.doc|5|d\r\n",
       "",
       {}},
      {"an empty text", {"--search", ""}, 0, kLinesA + kLinesB + kLinesC, "", {}},
      {"an empty text after =", {"--search="}, 0, kLinesA + kLinesB + kLinesC, "", {}},
      {"a Latin-1 byte", {"--search", "M\xfc"}, 0, "L1|M\xfcller|G:\\m\xfc|1|d\r\n", "", {}},
      {"UTF-8 bytes",
       {"--search", "M\xc3\xbc"},
       0,
       "L2|M\xc3\xbcller|G:\\m\xc3\xbc|2|d\r\n",
       "",
       {}},
      {"a text in the folder given", {"--search", "|", "other"}, 0, "X|x|C:\\x|1|d\r\n", "", {}},
      {"a text found nowhere", {"--search", "nowhere"}, 0, "", "", {}},
      {"a text that looks like an option", {"--search", "--cdcat"}, 0, "", "", {}},
  });
}

// The code page of the catalogues: the search text, given in the terminal's encoding (UTF-8),
// is sought in it; the import files are the catalogues' bytes whatever it is; it is remembered.
TEST(CommandLine, CodePageEncodesTheSearchTextAndNeverTheImportFiles) {
  const std::string latin1Line = "L1|M\xfcller|G:\\m\xfc|1|d\r\n";
  const std::string utf8Line = "L2|M\xc3\xbcller|G:\\m\xc3\xbc|2|d\r\n";
  const std::string mueller = "M\xc3\xbcller";  // as a UTF-8 terminal gives it
  const std::string unknown =
      "sorvelin-converter: Unknown code page \"klingon\": nothing was read (--codepage help "
      "lists common ones)\n";
  // In order: each code page given is remembered for the cases after it.
  runCases({
      {"windows-1252", {"--codepage", "windows-1252", "--search", mueller}, 0, latin1Line, "", {}},
      {"remembered from the run before", {"--search", mueller}, 0, latin1Line, "", {}},
      {"an unknown name", {"--codepage", "klingon", "--cdcat"}, 2, "", unknown, {}},
      {"an unknown name is not remembered", {"--search", mueller}, 0, latin1Line, "", {}},
      {"utf-8", {"--search", mueller, "--codepage=utf-8"}, 0, utf8Line, "", {}},
      {"cp850, where the letter is another byte",
       {"--codepage", "cp850", "--search", mueller},
       0,
       "",
       "",
       {}},
      {"a letter the code page lacks matches nothing, and says so",
       {"--codepage", "iso-8859-1", "--search", "\xe2\x82\xac"},
       0,
       "",
       "sorvelin-converter: \"\xe2\x82\xac\" (U+20AC) in the search text is not in code page "
       "ISO-8859-1: no catalogue line can hold it, so nothing is found\n",
       {}},
      {"cdcat, bytes unchanged",
       {"--codepage", "cp850", "--cdcat"},
       0,
       kResult2,
       "",
       {{"import_cdcat.txt", kCdCatA + kCdCatB + kCdCatC}}},
      {"help", {"--codepage", "help"}, 0, std::nullopt, "", {}, {"windows-1252\n", "cp850\n"}},
  });
  // The tests after this one start from no code page remembered.
  std::filesystem::remove_all(configHome() + "/sorvelin");
}

TEST(CommandLine, UnreadableCatalogueIsReportedAndEndsWithStatusOne) {
  const std::string unreadable =
      "sorvelin-converter: Cannot read catalogue file \"b.sorv\": Permission denied\n";
  const auto makeUnreadable = [] { ASSERT_EQ(::chmod("b.sorv", 0), 0); };
  runCases({
      {"cdcat",
       {"--cdcat"},
       1,
       kResult2,
       unreadable,
       {{"import_cdcat.txt", kCdCatA + kCdCatC}},
       {},
       Output::kCaptured,
       makeUnreadable,
       true},
      {"disclib",
       {"--disclib"},
       1,
       kResult2,
       unreadable,
       {{"import_disclib.txt", kDisclibA + kDisclibC}},
       {},
       Output::kCaptured,
       makeUnreadable,
       true},
      {"search",
       {"--search", ""},
       1,
       kLinesA + kLinesC,
       unreadable,
       {},
       {},
       Output::kCaptured,
       makeUnreadable,
       true},
  });
}

TEST(CommandLine, FailuresEndWithStatusTwoAndNeverAsSuccess) {
  const auto makeReadOnly = [] { ASSERT_EQ(::chmod(".", 0555), 0); };
  const std::string noRoom =
      "sorvelin-converter: cannot write standard output: No space left on device\n";
  runCases({
      {"import file that cannot be written",
       {"--cdcat"},
       2,
       "",
       "sorvelin-converter: Cannot write import file \"import_cdcat.txt\": Permission denied\n",
       {},
       {},
       Output::kCaptured,
       makeReadOnly,
       true},
      {"disclib import file that cannot be written",
       {"--disclib"},
       2,
       "",
       "sorvelin-converter: Cannot write import file \"import_disclib.txt\": Permission denied\n",
       {},
       {},
       Output::kCaptured,
       makeReadOnly,
       true},
      {"search results on a full disk",
       {"--search", ""},
       2,
       std::nullopt,
       noRoom,
       {},
       {},
       Output::kFullDisk},
      // The conversion itself ended; only its result could not be told.
      {"conversion result on a full disk",
       {"--cdcat"},
       2,
       std::nullopt,
       noRoom,
       {{"import_cdcat.txt", kCdCatA + kCdCatB + kCdCatC}},
       {},
       Output::kFullDisk},
      {"version on a full disk", {"--version"}, 2, std::nullopt, noRoom, {}, {}, Output::kFullDisk},
      // The reader is gone and knows it: nothing to say, but no success either.
      {"search results for a reader that has gone",
       {"--search", ""},
       2,
       std::nullopt,
       "",
       {},
       {},
       Output::kClosedPipe},
  });
}

TEST(CommandLine, FolderThatCannotBeEnteredEndsWithStatusTwoAndNoWindow) {
  const std::string missing =
      "sorvelin-converter: cannot enter folder \"missing\": No such file or directory\n";
  runCases({
      {"cdcat", {"--cdcat", "missing"}, 2, "", missing, {}},
      {"search", {"--search", "x", "missing"}, 2, "", missing, {}},
      {"window", {"missing"}, 2, "", missing, {}},
      {"window asking for a folder", {"--choose-folder", "missing"}, 2, "", missing, {}},
      {"catalogue file that is not there",
       {"--cdcat", "other/y.sorv"},
       2,
       "",
       "sorvelin-converter: cannot enter folder \"other/y.sorv\": No such file or directory\n",
       {}},
      {"path below a file",
       {"--cdcat", "a.sorv/x"},
       2,
       "",
       "sorvelin-converter: cannot enter folder \"a.sorv/x\": Not a directory\n",
       {}},
  });
}

TEST(CommandLine, WindowWithoutADisplaySaysSoAndEndsWithStatusTwo) {
  const std::string noDisplay =
      "sorvelin-converter: the window needs a desktop session (no DISPLAY or WAYLAND_DISPLAY); "
      "--cdcat, --disclib and --search work without one\n";
  runCases({
      {"no folder", {}, 2, "", noDisplay, {}},
      {"a folder", {"."}, 2, "", noDisplay, {}},
  });
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay) {
  const std::vector<std::string> help = {"Usage: sorvelin-converter ",
                                         "--cdcat",
                                         "--disclib",
                                         "--search <text>",
                                         "--choose-folder",
                                         "-h, --help",
                                         "-v, --version",
                                         "catalogue-file"};
  runCases({
      {"--help", {"--help"}, 0, std::nullopt, "", {}, help},
      {"-h", {"-h"}, 0, std::nullopt, "", {}, help},
      {"--help with a mode, which it keeps from running",
       {"--cdcat", "--help"},
       0,
       std::nullopt,
       "",
       {},
       help},
      {"--version", {"--version"}, 0, "sorvelin-converter 1.0\n", "", {}},
      {"-v", {"-v"}, 0, "sorvelin-converter 1.0\n", "", {}},
  });
}

TEST(CommandLine, BadOptionEndsWithStatusTwoAndAUsageHint) {
  const auto bad = [](const std::string& reason) {
    return "sorvelin-converter: " + reason + "\n" + kUsageHint;
  };
  runCases({
      {"two modes",
       {"--cdcat", "--disclib"},
       2,
       "",
       bad("give only one of --cdcat, --disclib and --search"),
       {}},
      {"a search and a conversion",
       {"--search", "x", "--cdcat"},
       2,
       "",
       bad("give only one of --cdcat, --disclib and --search"),
       {}},
      {"the same mode twice",
       {"--search", "x", "--search", "y"},
       2,
       "",
       bad("give only one of --cdcat, --disclib and --search"),
       {}},
      {"an unknown option", {"--bogus"}, 2, "", bad("Unknown option 'bogus'."), {}},
      {"an unknown short option", {"--cdcat", "-x"}, 2, "", bad("Unknown option 'x'."), {}},
      {"a search without its text",
       {"--search"},
       2,
       "",
       bad("Missing value after '--search'."),
       {}},
      {"a value for an option that takes none",
       {"--cdcat=1"},
       2,
       "",
       bad("Unexpected value after '--cdcat'."),
       {}},
      {"a stray extra argument",
       {"--cdcat", ".", "other"},
       2,
       "",
       bad("unexpected argument \"other\""),
       {}},
      {"a stray extra argument for the window",
       {".", "other"},
       2,
       "",
       bad("unexpected argument \"other\""),
       {}},
      {"the folder chooser with a mode",
       {"--choose-folder", "--cdcat"},
       2,
       "",
       bad("--choose-folder is for the window; it does not go with --cdcat, --disclib or --search"),
       {}},
  });
}

}  // namespace
}  // namespace sorvelin::testing
