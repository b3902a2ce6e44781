// The program's command line, end to end: the real sorvelin-converter run with no display to
// reach (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed), and what it writes to standard
// output, standard error and the import files, and the status it ends with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace sorvelin::testing {
namespace {

// Counts the lines that give no entry: "no drive" in a.sorv and the empty last line of c.sorv.
// b.sorv adds none, so the count is the same when that file cannot be read.
constexpr char kResult2[] = " 2 Entry not converted\n";
constexpr char kUsageHint[] = "Try 'sorvelin-converter --help' for more information.\n";

// Three catalogues, as their lines are listed: one line of a.sorv has no drive marker, line 3
// of b.sorv fails the Disclib bar check, c.sorv holds bytes beyond ASCII (Latin-1 and UTF-8)
// and, in the file, an empty line after them. A folder "other" holds one more.
const std::string kLinesA = "D1|Label|C:\\dir\\file.txt|10|2005-06-15\r\nD1|Label|no drive|0|x\r\n";
// In the third line a space, not a bar, stands before the drive letter. The line still has a drive
// marker, so --cdcat takes it without complaint and only --disclib reports it.
const std::string kLinesB =
    "D2|Other|E:\\x.doc|5|d\r\nD2|Other|E:\\y.doc|5|d\r\nD3|Bad| F:\\y|1|d\r\n";
// Leaves out the empty line that writeCatalogues appends to c.sorv, because a search for an empty
// text does not list that line either.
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
// The first field, the path without its drive letter and colon, and the second field follow one
// another, then a fixed tail: "D2|Other|E:\x.doc|5|d" gives "D2\x.docOther;0;Jun 15 13:37 2005".
// The last two fields are dropped, and the odd space in "D3|Bad| F:\y" does not reach the output.
const std::string kCdCatB =
    "D2\\x.docOther;0;Jun 15 13:37 2005\r\n"
    "D2\\y.docOther;0;Jun 15 13:37 2005\r\n"
    "D3\\yBad;0;Jun 15 13:37 2005\r\n";
const std::string kCdCatC =
    "L1\\m\xfcM\xfcller;0;Jun 15 13:37 2005\r\n"
    "L2\\m\xc3\xbcM\xc3\xbcller;0;Jun 15 13:37 2005\r\n";
// The first field gains quotes, the drive letter and colon go, and the other fields keep their
// bars; the line without a drive marker gives nothing.
const std::string kDisclibA = "\"D1\"|Label|\\dir\\file.txt|10|2005-06-15\r\n";
// Where the bar check fails, the middle field is left out together with its bar: "D3|Bad|
// F:\y|1|d" becomes "D3"|\y|1|d, with no "Bad".
const std::string kDisclibB =
    "\"D2\"|Other|\\x.doc|5|d\r\n\"D2\"|Other|\\y.doc|5|d\r\n\"D3\"|\\y|1|d\r\n";
const std::string kDisclibC =
    "\"L1\"|M\xfcller|\\m\xfc|1|d\r\n\"L2\"|M\xc3\xbcller|\\m\xc3\xbc|2|d\r\n";

// Every import file a run may leave, with the folder it is in.
const char* const kImportFiles[] = {"import_cdcat.txt", "import_disclib.txt",
                                    "other/import_cdcat.txt", "other/import_disclib.txt"};

// A run and all it leaves; a field left out expects nothing there (no output, no import file).
struct Case {
  const char* what;
  std::vector<std::string> arguments;
  int status = 0;
  std::optional<std::string> out = "";  // all of standard output; nullopt: see outHolds
  std::string err = "";
  std::vector<std::pair<std::string, std::string>> importFiles = {};  // the only ones left
  std::vector<std::string> outHolds = {};  // texts standard output holds, when `out` is nullopt
  Output output = Output::kCaptured;
  // A plain function pointer, so a lambda given here may capture nothing.
  void (*prepare)() = nullptr;  // a fault put in place before the run
  // Needed where a case expects "Permission denied": root reads and writes whatever the mode bits
  // say.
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
  // Every name is visited, not just those the case lists, so that an unexpected file fails too:
  // --cdcat in "other" must not also leave one in the starting folder.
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

// Gives each case a new folder and new catalogues, so neither import files nor changed permissions
// carry over. The remembered code page lies outside that folder and does carry over, from case to
// case and on to later tests unless it is removed.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    writeCatalogues();
    // Comes after the catalogues are written, since it may take away the right to write in the
    // folder, and before privileges are dropped, so that it acts with the rights of the test
    // process.
    if (c.prepare) c.prepare();
    if (c.unprivileged) {
      runUnprivileged([&] { expectRun(c); });
    } else {
      expectRun(c);
    }
  }
}

// The catalogues are taken in the order a, b, c, which the expected files spell out. A catalogue
// file given as argument stands for its folder: b.sorv converts all three, and other/x.sorv leaves
// its import file in "other".
TEST(CommandLine, ConvertsLikeTheButtonsWithMessagesOnStandardError) {
  // The 3 is the line's place within b.sorv, counted from one. The closing count has one wording
  // for a single line and another for more.
  const std::string barCheck =
      "sorvelin-converter: b.sorv:3: Komischer Fehler\n"
      "sorvelin-converter: 1 line failed the bar check; it was written with an empty middle "
      "part\n";
  runCases({
      {.what = "cdcat",
       .arguments = {"--cdcat"},
       .out = kResult2,
       .importFiles = {{"import_cdcat.txt", kCdCatA + kCdCatB + kCdCatC}}},
      {.what = "disclib",
       .arguments = {"--disclib"},
       .out = kResult2,
       .err = barCheck,
       .importFiles = {{"import_disclib.txt", kDisclibA + kDisclibB + kDisclibC}}},
      {.what = "cdcat in the folder given",
       .arguments = {"--cdcat", "other"},
       .out = " 0 Entry not converted\n",
       .importFiles = {{"other/import_cdcat.txt", "X\\xx;0;Jun 15 13:37 2005\r\n"}}},
      {.what = "disclib in the folder given first",
       .arguments = {"other", "--disclib"},
       .out = " 0 Entry not converted\n",
       .importFiles = {{"other/import_disclib.txt", "\"X\"|x|\\x|1|d\r\n"}}},
      {.what = "disclib in the folder of the catalogue file given",
       .arguments = {"--disclib", "other/x.sorv"},
       .out = " 0 Entry not converted\n",
       .importFiles = {{"other/import_disclib.txt", "\"X\"|x|\\x|1|d\r\n"}}},
      {.what = "cdcat in the folder of a catalogue file here",
       .arguments = {"--cdcat", "b.sorv"},
       .out = kResult2,
       .importFiles = {{"import_cdcat.txt", kCdCatA + kCdCatB + kCdCatC}}},
  });
}

// After the last line that failed the bar check, in whichever file, one more line tells how many
// failed in all, so that the count is there at the end of the messages; an unreadable file
// said after them does not hide it from that end.
TEST(CommandLine, BarCheckCountFollowsTheLastSuchMessage) {
  TempWorkingDir dir;
  // "A|bad C:\x" has no bar before the drive letter and fails; the second line passes. With both
  // lines of b.sorv failing as well, the count is 1 + 2 = 3, and the line numbers start again at 1
  // in b.sorv.
  writeFile("a.sorv", "A|bad C:\\x|1|d\r\nA|ok|C:\\y|1|d\r\n");
  writeFile("b.sorv", "B|bad D:\\x|1|d\r\nB|bad E:\\x|1|d\r\n");
  const ProgramRun run = runConverter({"--disclib"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, " 0 Entry not converted\n");
  EXPECT_EQ(run.err,
            "sorvelin-converter: a.sorv:1: Komischer Fehler\n"
            "sorvelin-converter: b.sorv:1: Komischer Fehler\n"
            "sorvelin-converter: b.sorv:2: Komischer Fehler\n"
            "sorvelin-converter: 3 lines failed the bar check; each was written with an empty "
            "middle part\n");
  // Failed lines are still written, which is why the run ends with status 0 and no line counts as
  // not converted.
  EXPECT_EQ(readFile("import_disclib.txt"),
            "\"A\"|\\x|1|d\r\n\"A\"|ok|\\y|1|d\r\n\"B\"|\\x|1|d\r\n\"B\"|\\x|1|d\r\n");

  // Neither a conversion without such lines nor a search says a count.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--cdcat"}, std::vector<std::string>{"--search", "bad"}}) {
    SCOPED_TRACE(arguments.front());
    const ProgramRun other = runConverter(arguments);
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(other.err, "");
  }
}

// A search that finds nothing ends with status 0 and no output. The empty text lists every line of
// the three catalogues but does not reach into "other". In the last case the word after --search
// is its value even though it looks like an option, and the absence of import files proves that no
// conversion ran.
TEST(CommandLine, SearchWritesTheLinesAsTheyStandWithCrLf) {
  runCases({
      {.what = "a text",
       .arguments = {"--search", "Other"},
       .out = "D2|Other|E:\\x.doc|5|d\r\nD2|Other|E:\\y.doc|5|d\r\n"},
      {.what = "an empty text", .arguments = {"--search", ""}, .out = kLinesA + kLinesB + kLinesC},
      {.what = "an empty text after =",
       .arguments = {"--search="},
       .out = kLinesA + kLinesB + kLinesC},
      {.what = "a Latin-1 byte",
       .arguments = {"--search", "M\xfc"},
       .out = "L1|M\xfcller|G:\\m\xfc|1|d\r\n"},
      {.what = "UTF-8 bytes",
       .arguments = {"--search", "M\xc3\xbc"},
       .out = "L2|M\xc3\xbcller|G:\\m\xc3\xbc|2|d\r\n"},
      {.what = "a text in the folder given",
       .arguments = {"--search", "|", "other"},
       .out = "X|x|C:\\x|1|d\r\n"},
      {.what = "a text found nowhere", .arguments = {"--search", "nowhere"}},
      {.what = "a text that looks like an option", .arguments = {"--search", "--cdcat"}},
  });
}

// The code page of the catalogues: the search text, given in the terminal's encoding (UTF-8),
// is sought in it; the import files are the catalogues' bytes whatever it is; it is remembered.
TEST(CommandLine, CodePageEncodesTheSearchTextAndNeverTheImportFiles) {
  // Both lines stand in c.sorv and hold the same name in different bytes, so the one that comes
  // back tells which code page the search text was encoded in.
  const std::string latin1Line = "L1|M\xfcller|G:\\m\xfc|1|d\r\n";
  const std::string utf8Line = "L2|M\xc3\xbcller|G:\\m\xc3\xbc|2|d\r\n";
  // In windows-1252 the second letter becomes FC and finds the first line; in utf-8 it stays C3 BC
  // and finds the second. In cp850 it is 81, which neither line holds, so that case expects no
  // output, and no message because the code page does have the letter.
  const std::string mueller = "M\xc3\xbcller";  // as a UTF-8 terminal gives it
  // The refusal also covers a conversion, although the code page has no say in its output: the
  // klingon case expects status 2 and no import file.
  const std::string unknown =
      "sorvelin-converter: Unknown code page \"klingon\": nothing was read (--codepage help "
      "lists common ones)\n";
  // In order: each code page given is remembered for the cases after it.
  runCases({
      {.what = "windows-1252",
       .arguments = {"--codepage", "windows-1252", "--search", mueller},
       .out = latin1Line},
      {.what = "remembered from the run before",
       .arguments = {"--search", mueller},
       .out = latin1Line},
      {.what = "an unknown name",
       .arguments = {"--codepage", "klingon", "--cdcat"},
       .status = 2,
       .err = unknown},
      {.what = "an unknown name is not remembered",
       .arguments = {"--search", mueller},
       .out = latin1Line},
      {.what = "utf-8", .arguments = {"--search", mueller, "--codepage=utf-8"}, .out = utf8Line},
      {.what = "cp850, where the letter is another byte",
       .arguments = {"--codepage", "cp850", "--search", mueller}},
      {.what = "a letter the code page lacks matches nothing, and says so",
       .arguments = {"--codepage", "iso-8859-1", "--search", "\xe2\x82\xac"},
       .err =
           "sorvelin-converter: \"\xe2\x82\xac\" (U+20AC) in the search text is not in code page "
           "ISO-8859-1: no catalogue line can hold it, so nothing is found\n"},
      {.what = "cdcat, bytes unchanged",
       .arguments = {"--codepage", "cp850", "--cdcat"},
       .out = kResult2,
       .importFiles = {{"import_cdcat.txt", kCdCatA + kCdCatB + kCdCatC}}},
      {.what = "help",
       .arguments = {"--codepage", "help"},
       .out = std::nullopt,
       .outHolds = {"windows-1252\n", "cp850\n"}},
  });
  // The tests after this one start from no code page remembered.
  std::filesystem::remove_all(configHome() + "/sorvelin");
}

// One unreadable catalogue does not stop the work: the others are still converted or searched, and
// status 1 marks the result as incomplete. The --disclib case has no bar check message, since the
// third line of b.sorv was never read.
TEST(CommandLine, UnreadableCatalogueIsReportedAndEndsWithStatusOne) {
  const std::string unreadable =
      "sorvelin-converter: Cannot read catalogue file \"b.sorv\": Permission denied\n";
  const auto makeUnreadable = [] { ASSERT_EQ(::chmod("b.sorv", 0), 0); };
  runCases({
      {.what = "cdcat",
       .arguments = {"--cdcat"},
       .status = 1,
       .out = kResult2,
       .err = unreadable,
       .importFiles = {{"import_cdcat.txt", kCdCatA + kCdCatC}},
       .prepare = makeUnreadable,
       .unprivileged = true},
      {.what = "disclib",
       .arguments = {"--disclib"},
       .status = 1,
       .out = kResult2,
       .err = unreadable,
       .importFiles = {{"import_disclib.txt", kDisclibA + kDisclibC}},
       .prepare = makeUnreadable,
       .unprivileged = true},
      {.what = "search",
       .arguments = {"--search", ""},
       .status = 1,
       .out = kLinesA + kLinesC,
       .err = unreadable,
       .prepare = makeUnreadable,
       .unprivileged = true},
  });
}

TEST(CommandLine, FailuresEndWithStatusTwoAndNeverAsSuccess) {
  // Mode 0555 still lets the user enter the folder and read the catalogues, so what fails is
  // creating the import file.
  const auto makeReadOnly = [] { ASSERT_EQ(::chmod(".", 0555), 0); };
  const std::string noRoom =
      "sorvelin-converter: Cannot write standard output: No space left on device\n";
  runCases({
      {.what = "import file that cannot be written",
       .arguments = {"--cdcat"},
       .status = 2,
       .err =
           "sorvelin-converter: Cannot write import file \"import_cdcat.txt\": Permission denied\n",
       .prepare = makeReadOnly,
       .unprivileged = true},
      {.what = "disclib import file that cannot be written",
       .arguments = {"--disclib"},
       .status = 2,
       .err = "sorvelin-converter: Cannot write import file \"import_disclib.txt\": Permission "
              "denied\n",
       .prepare = makeReadOnly,
       .unprivileged = true},
      {.what = "search results on a full disk",
       .arguments = {"--search", ""},
       .status = 2,
       .out = std::nullopt,
       .err = noRoom,
       .output = Output::kFullDisk},
      {.what = "version on a full disk",
       .arguments = {"--version"},
       .status = 2,
       .out = std::nullopt,
       .err = noRoom,
       .output = Output::kFullDisk},
      // The reader is gone and knows it: nothing to say, but no success either.
      {.what = "search results for a reader that has gone",
       .arguments = {"--search", ""},
       .status = 2,
       .out = std::nullopt,
       .output = Output::kClosedPipe},
  });
}

// The import file has taken the earlier one's place; only the result line could not be told.
TEST(CommandLine, ResultLineUnwrittenAfterTheImportFileIsInPlaceEndsWithStatusThree) {
  const auto writeEarlier = [] {
    writeFile("import_cdcat.txt", "earlier\r\n");
    writeFile("import_disclib.txt", "earlier\r\n");
  };
  // The file must be written before the folder loses its write permission. Just one is planted, so
  // import_disclib.txt must not exist afterwards.
  const auto makeReadOnly = [] {
    writeFile("import_cdcat.txt", "earlier\r\n");
    ASSERT_EQ(::chmod(".", 0555), 0);
  };
  const std::string noRoom =
      "sorvelin-converter: Cannot write standard output: No space left on device\n";
  // Status 3 tells a caller that the new import file is there although standard output failed,
  // where 2 here means that the earlier one still stands. The last case has both faults at once:
  // the import file's failure comes first, so it alone is reported, with status 2.
  runCases({
      {.what = "on a full disk",
       .arguments = {"--cdcat"},
       .status = 3,
       .out = std::nullopt,
       .err = noRoom,
       .importFiles = {{"import_cdcat.txt", kCdCatA + kCdCatB + kCdCatC},
                       {"import_disclib.txt", "earlier\r\n"}},
       .output = Output::kFullDisk,
       .prepare = writeEarlier},
      {.what = "for a reader that has gone, with a catalogue line reported",
       .arguments = {"--disclib"},
       .status = 3,
       .out = std::nullopt,
       .err = "sorvelin-converter: b.sorv:3: Komischer Fehler\n"
              "sorvelin-converter: 1 line failed the bar check; it was written with an empty "
              "middle part\n",
       .importFiles = {{"import_cdcat.txt", "earlier\r\n"},
                       {"import_disclib.txt", kDisclibA + kDisclibB + kDisclibC}},
       .output = Output::kClosedPipe,
       .prepare = writeEarlier},
      // Nothing took the earlier file's place: a failure as any other.
      {.what = "an import file that cannot be written, on a full disk",
       .arguments = {"--cdcat"},
       .status = 2,
       .out = std::nullopt,
       .err =
           "sorvelin-converter: Cannot write import file \"import_cdcat.txt\": Permission denied\n",
       .importFiles = {{"import_cdcat.txt", "earlier\r\n"}},
       .output = Output::kFullDisk,
       .prepare = makeReadOnly,
       .unprivileged = true},
  });
}

// The folder is entered before a window is tried: without a mode, the message is about the folder
// and not about the absent display.
TEST(CommandLine, FolderThatCannotBeEnteredEndsWithStatusTwoAndNoWindow) {
  const std::string missing =
      "sorvelin-converter: Cannot enter folder \"missing\": No such file or directory\n";
  // The message repeats the argument whole, even where part of the path exists: "other" is there,
  // but other/y.sorv is not. a.sorv/x gives another reason, because a.sorv is a plain file.
  runCases({
      {.what = "cdcat", .arguments = {"--cdcat", "missing"}, .status = 2, .err = missing},
      {.what = "search", .arguments = {"--search", "x", "missing"}, .status = 2, .err = missing},
      {.what = "window", .arguments = {"missing"}, .status = 2, .err = missing},
      {.what = "window asking for a folder",
       .arguments = {"--choose-folder", "missing"},
       .status = 2,
       .err = missing},
      {.what = "catalogue file that is not there",
       .arguments = {"--cdcat", "other/y.sorv"},
       .status = 2,
       .err =
           "sorvelin-converter: Cannot enter folder \"other/y.sorv\": No such file or directory\n"},
      {.what = "path below a file",
       .arguments = {"--cdcat", "a.sorv/x"},
       .status = 2,
       .err = "sorvelin-converter: Cannot enter folder \"a.sorv/x\": Not a directory\n"},
  });
}

// The folder given here exists, so the run gets past entering it and fails for want of a display.
TEST(CommandLine, WindowWithoutADisplaySaysSoAndEndsWithStatusTwo) {
  const std::string noDisplay =
      "sorvelin-converter: The window needs a desktop session (no DISPLAY or WAYLAND_DISPLAY); "
      "--cdcat, --disclib and --search work without one\n";
  runCases({
      {.what = "no folder", .arguments = {}, .status = 2, .err = noDisplay},
      {.what = "a folder", .arguments = {"."}, .status = 2, .err = noDisplay},
  });
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay) {
  const std::vector<std::string> help = {"Usage: sorvelin-converter ",
                                         "--cdcat",
                                         "--disclib",
                                         "--search <text>",
                                         "--choose-folder",
                                         "--no-progress",
                                         "-h, --help",
                                         "-v, --version",
                                         "catalogue-file",
                                         "\nThe manual page tells more: man sorvelin-converter\n"};
  const std::vector<std::string> version = {"sorvelin-converter 1.0\nCopyright (C) 2026 ",
                                            "\nLicense MIT ", "NO WARRANTY"};
  // No case lists an import file, so --cdcat with --help must leave none: the help takes the place
  // of the conversion.
  runCases({
      {.what = "--help", .arguments = {"--help"}, .out = std::nullopt, .outHolds = help},
      {.what = "-h", .arguments = {"-h"}, .out = std::nullopt, .outHolds = help},
      {.what = "--help with a mode, which it keeps from running",
       .arguments = {"--cdcat", "--help"},
       .out = std::nullopt,
       .outHolds = help},
      {.what = "--version", .arguments = {"--version"}, .out = std::nullopt, .outHolds = version},
      {.what = "-v", .arguments = {"-v"}, .out = std::nullopt, .outHolds = version},
  });
}

// A bad command line is refused before any work: no case here expects output or an import file,
// not even those that also hold a valid --cdcat.
TEST(CommandLine, BadOptionEndsWithStatusTwoAndAUsageHint) {
  // The usage hint marks a mistake in how the options were given; a missing folder or an unknown
  // code page ends with status 2 too, but without it.
  const auto bad = [](const std::string& reason) {
    return "sorvelin-converter: " + reason + "\n" + kUsageHint;
  };
  // Modes are counted by how often they are given, so --search twice is refused like two different
  // modes. One folder argument is allowed; in "--cdcat . other" the second is the stray one.
  // Unknown options are named without their dashes: --bogus gives 'bogus' and -x gives 'x'.
  runCases({
      {.what = "two modes",
       .arguments = {"--cdcat", "--disclib"},
       .status = 2,
       .err = bad("Give only one of --cdcat, --disclib and --search")},
      {.what = "a search and a conversion",
       .arguments = {"--search", "x", "--cdcat"},
       .status = 2,
       .err = bad("Give only one of --cdcat, --disclib and --search")},
      {.what = "the same mode twice",
       .arguments = {"--search", "x", "--search", "y"},
       .status = 2,
       .err = bad("Give only one of --cdcat, --disclib and --search")},
      {.what = "an unknown option",
       .arguments = {"--bogus"},
       .status = 2,
       .err = bad("Unknown option 'bogus'")},
      {.what = "an unknown short option",
       .arguments = {"--cdcat", "-x"},
       .status = 2,
       .err = bad("Unknown option 'x'")},
      {.what = "a search without its text",
       .arguments = {"--search"},
       .status = 2,
       .err = bad("Missing value after '--search'")},
      {.what = "a value for an option that takes none",
       .arguments = {"--cdcat=1"},
       .status = 2,
       .err = bad("Unexpected value after '--cdcat'")},
      {.what = "a stray extra argument",
       .arguments = {"--cdcat", ".", "other"},
       .status = 2,
       .err = bad("Unexpected argument \"other\"")},
      {.what = "a stray extra argument for the window",
       .arguments = {".", "other"},
       .status = 2,
       .err = bad("Unexpected argument \"other\"")},
      {.what = "the folder chooser with a mode",
       .arguments = {"--choose-folder", "--cdcat"},
       .status = 2,
       .err = bad("--choose-folder is for the window; it does not go with --cdcat, --disclib or "
                  "--search")},
  });
}

}  // namespace
}  // namespace sorvelin::testing
