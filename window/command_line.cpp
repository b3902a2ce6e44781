/*
 * Turns the argument list into one CommandLine and writes the help, version and hint texts.
 * Arguments go through the Qt parser as Latin-1 text and come out as their original bytes, so file
 * names and search texts need not be valid in any encoding. The order of checks decides the
 * outcome: parse errors come first, then help, version and the code page list, each returning at
 * once, and last the rules on modes, folder choosing and positional arguments. Parsing and help
 * are built from the same Options, so the help lists just the options that are accepted.
 */
#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <string_view>

#include "diagnostic.h"

namespace sorvelin {
namespace {

constexpr std::string_view kVersion = "1.0";

// How to call the program, the first lines of --help.
constexpr std::string_view kSynopsis =
    "Usage: sorvelin-converter [--codepage <name>] [--choose-folder] [folder | catalogue-file]\n"
    "       sorvelin-converter --cdcat | --disclib | --search <text> [--codepage <name>]\n"
    "                          [folder | catalogue-file]\n"
    "Opens the window on the disc catalogues (*.sorv) of a folder, or converts or searches\n"
    "them without a window. The folder is the current directory unless one is given.\n";

// Every argument is decoded one character per byte (Latin-1), so that option names, which are
// ASCII, parse as usual and every value comes back byte for byte through toBytes().
QString fromBytes(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// Undoes fromBytes(): the UTF-8 bytes C3 BC became the two characters U+00C3 and U+00BC, and each
// turns back into its one byte. A character above U+00FF has no such byte, so text from elsewhere
// may not survive.
std::string toBytes(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The program's options; one more is one more member here and one more line in addTo().
struct Options {
  QCommandLineOption chooseFolder{
      QStringLiteral("choose-folder"),
      QStringLiteral("With no folder or catalogue file given, first ask for the folder with the "
                     "desktop's folder chooser, opening at the last folder chosen.")};
  QCommandLineOption cdcat{QStringLiteral("cdcat"),
                           QStringLiteral("Convert the catalogues into import_cdcat.txt in the "
                                          "folder, without a window.")};
  QCommandLineOption disclib{QStringLiteral("disclib"),
                             QStringLiteral("Convert the catalogues into import_disclib.txt in "
                                            "the folder, without a window.")};
  QCommandLineOption search{
      QStringLiteral("search"),
      QStringLiteral("Write every catalogue line that holds <text>, compared byte for byte, to "
                     "standard output, each followed by CR LF, without a window. An empty text "
                     "lists every line that is not empty."),
      QStringLiteral("text")};
  QCommandLineOption codePage{
      QStringLiteral("codepage"),
      QStringLiteral("The code page the catalogues are written in, e.g. windows-1252 or cp850, "
                     "for the search text and the lines shown; remembered for later runs. "
                     "\"--codepage help\" lists common ones. Import files are never converted."),
      QStringLiteral("name")};
  QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                          QStringLiteral("Print this help and exit.")};
  QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                             QStringLiteral("Print the program's version and exit.")};

  void addTo(QCommandLineParser& parser) const {
    for (const QCommandLineOption* option :
         {&chooseFolder, &cdcat, &disclib, &search, &codePage, &help, &version})
      parser.addOption(*option);
    // This only describes the argument for the help text; the parser accepts any number, and
    // parseCommandLine() enforces the limit of one.
    parser.addPositionalArgument(
        QStringLiteral("folder"),
        QStringLiteral("The folder to work in, or a catalogue file in it."),
        QStringLiteral("[folder | catalogue-file]"));
  }
};

// Names the modes were given by on the command line, each time it was given.
int modesGiven(const QCommandLineParser& parser, const Options& options) {
  int count = 0;
  // optionNames() repeats a name for each time it was given, so "--cdcat --cdcat" counts as 2 and
  // is refused like two different modes.
  for (const QString& name : parser.optionNames()) {
    for (const QCommandLineOption* mode : {&options.cdcat, &options.disclib, &options.search})
      if (mode->names().contains(name)) ++count;
  }
  return count;
}

}  // namespace

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv, std::string& error) {
  QStringList arguments;
  // The program name in argv[0] goes in too, since parse() expects it first and skips it.
  for (int i = 0; i < argc; ++i) arguments << fromBytes(argv[i]);
  const Options options;
  QCommandLineParser parser;
  options.addTo(parser);
  // Unlike process(), parse() returns on an error instead of ending the program, so the caller
  // decides how to report it.
  if (!parser.parse(arguments)) {
    error = toBytes(parser.errorText());
    return std::nullopt;
  }

  CommandLine line;
  // Help is looked at before the modes are counted, so "--help --cdcat --disclib" still prints the
  // help. An unknown option has already failed above.
  if (parser.isSet(options.help)) {
    line.task = Task::kHelp;
    return line;
  }
  if (parser.isSet(options.version)) {
    line.task = Task::kVersion;
    return line;
  }

  if (parser.isSet(options.codePage)) {
    // value() gives the last value when the option is repeated, so "--codepage cp850 --codepage
    // help" asks for the list.
    line.codePage = toBytes(parser.value(options.codePage));
    if (*line.codePage == "help") {
      line.task = Task::kCodePageHelp;
      return line;
    }
  }
  if (modesGiven(parser, options) > 1) {
    error = "give only one of --cdcat, --disclib and --search";
    return std::nullopt;
  }
  // At most one of the next three tests can hold, as the count above has refused the rest; their
  // order does not matter.
  if (parser.isSet(options.cdcat)) line.task = Task::kCdCat;
  if (parser.isSet(options.disclib)) line.task = Task::kDisclib;
  // The test is on the option, not its value, because an empty search text is a valid search.
  if (parser.isSet(options.search)) {
    line.task = Task::kSearch;
    line.searchText = toBytes(parser.value(options.search));
  }
  line.chooseFolder = parser.isSet(options.chooseFolder);
  // This has to follow the mode tests, which set the task it looks at.
  if (line.chooseFolder && line.task != Task::kWindow) {
    error = "--choose-folder is for the window; it does not go with --cdcat, --disclib or --search";
    return std::nullopt;
  }

  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 1) {
    // Only the second argument is named, being the first one too many.
    error = "unexpected argument \"" + toBytes(positional.at(1)) + "\"";
    return std::nullopt;
  }
  if (!positional.isEmpty()) line.folder = toBytes(positional.first());
  return line;
}

std::string helpText() {
  const Options options;
  QCommandLineParser parser;
  options.addTo(parser);
  // The parser's own first line names no program without an application object; ours does.
  const std::string parsers = parser.helpText().toStdString();
  const std::size_t firstLineEnd = parsers.find('\n');
  std::string text(kSynopsis);
  // The parser's usage line is cut off up to its newline and the synopsis stands in its place.
  // Without a newline there is nothing after that line to keep, and the synopsis is printed alone.
  if (firstLineEnd != std::string::npos) text += parsers.substr(firstLineEnd + 1);
  return text;
}

std::string versionText() {
  std::string text(kProgramName);
  text += ' ';
  text += kVersion;
  text += '\n';
  return text;
}

std::string usageHintText() {
  return "Try '" + std::string(kProgramName) + " --help' for more information.\n";
}

}  // namespace sorvelin
