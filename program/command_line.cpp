#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <string_view>

#include "diagnostic.h"
#include "quoted_name.h"
#include "sorvelin_version.h"

namespace sorvelin {
namespace {

// The import formats' options, "--cdcat", "--disclib"..., each followed by `separator`.
std::string formatOptions(std::string_view separator) {
  std::string text;
  for (const ImportFormatEntry& entry : importFormats()) {
    text += "--";
    text += entry.optionName;
    text += separator;
  }
  return text;
}

// The import formats' options, "--cdcat or --disclib" with `conjunction` "or".
std::string formatOptionsText(std::string_view conjunction) {
  std::string text = formatOptions(", ");
  text.resize(text.size() - 2);  // the last separator
  const std::size_t last = text.rfind(", ");
  if (last != std::string::npos) text.replace(last, 2, std::string(" ").append(conjunction) + " ");
  return text;
}

// How to call the program, the first lines of --help.
std::string synopsis() {
  constexpr std::string_view kWindowUsage =
      "Usage: sorvelin-converter [--codepage <name>] [--choose-folder] [folder | catalogue-file]\n";
  constexpr std::string_view kConsoleUsage =
      "--search <text> [--codepage <name>]\n"
      "                          [--no-progress] [folder | catalogue-file]\n"
      "Opens the window on the disc catalogues (*.sorv) of a folder, or converts or searches\n"
      "them without a window. The folder is the current directory unless one is given.\n";
  return std::string(kWindowUsage) + "       sorvelin-converter " + formatOptions(" | ") +
         std::string(kConsoleUsage);
}

// Every argument is decoded one character per byte (Latin-1), so that option names, which are
// ASCII, parse as usual and every value comes back byte for byte through toBytes().
QString fromBytes(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

std::string toBytes(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The options that QGuiApplication and QApplication take out of the arguments they are given.
struct QtOption {
  const char* name;
  const char* valueName;  // null for an option without a value
  const char* description;
};
constexpr QtOption kQtOptions[] = {
    {"platform", "name",
     "The Qt platform plugin that shows the window (xcb, wayland, offscreen...), in place of "
     "QT_QPA_PLATFORM."},
    {"platformpluginpath", "path", "The folder to look for platform plugins in."},
    {"platformtheme", "name", "The platform theme, in place of QT_QPA_PLATFORMTHEME."},
    {"plugin", "name", "Loads one more Qt plugin, such as an input device's."},
    {"display", "name", "The X display to show the window on, in place of DISPLAY."},
    {"style", "name", "The widget style, e.g. Fusion."},
    {"stylesheet", "file", "A Qt style sheet for the window."},
    {"reverse", nullptr, "Lays the window out from right to left."},
    {"qwindowgeometry", "geometry", "The window's size and place, e.g. 721x334+100+100."},
    {"geometry", "geometry", "The same as -qwindowgeometry, on X11."},
    {"qwindowtitle", "title", "The window's title."},
    {"qwindowicon", "file", "The window's icon."},
    {"session", "id", "The session to restore, as a session manager gives it."},
    {"widgetcount", nullptr, "At the end, prints how many widgets were left and the most made."},
};

// Qt's options, as a parser takes them.
struct QtOptions {
  QList<QCommandLineOption> options;

  QtOptions() {
    for (const QtOption& qt : kQtOptions) {
      options.append(
          QCommandLineOption(QString::fromLatin1(qt.name), QString::fromLatin1(qt.description),
                             qt.valueName ? QString::fromLatin1(qt.valueName) : QString()));
    }
  }

  void addTo(QCommandLineParser& parser) const {
    for (const QCommandLineOption& option : options) parser.addOption(option);
  }
};

// A parser that takes multi-letter options after one dash, as Qt's own are given.
void takeLongOptionsAfterOneDash(QCommandLineParser& parser) {
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

// The option of the import format `entry`.
QCommandLineOption formatOption(const ImportFormatEntry& entry) {
  return QCommandLineOption(fromBytes(entry.optionName),
                            QStringLiteral("Convert the catalogues into ") +
                                fromBytes(entry.fileName()) +
                                QStringLiteral(" in the folder, without a window."));
}

// The program's options; one more is one more member here and one more line in addTo(). The
// import formats' come from their table.
struct Options {
  QCommandLineOption chooseFolder{
      QStringLiteral("choose-folder"),
      QStringLiteral("With no folder or catalogue file given, first ask for the folder with the "
                     "desktop's folder chooser, opening at the last folder chosen.")};
  std::vector<QCommandLineOption> formats;  // in the order of importFormats()
  QCommandLineOption search{
      QStringLiteral("search"),
      QStringLiteral("Write every catalogue line that holds <text>, compared byte for byte, to "
                     "standard output, each followed by CR LF, without a window. An empty text "
                     "lists every line that is not empty."),
      QStringLiteral("text")};
  QCommandLineOption listUnconverted{
      QStringLiteral("list-unconverted"),
      QStringLiteral("With --cdcat or --disclib, write to standard output, before the count "
                     "line, \"<file>:<line>: <reason>\" for each catalogue line that was not "
                     "converted or that failed the bar check.")};
  QCommandLineOption codePage{
      QStringLiteral("codepage"),
      QStringLiteral("The code page the catalogues are written in, e.g. windows-1252 or cp850, "
                     "for the search text and the lines shown; remembered for later runs. "
                     "\"--codepage help\" lists common ones. Import files are never converted."),
      QStringLiteral("name")};
  QCommandLineOption noProgress{
      QStringLiteral("no-progress"),
      QStringLiteral("Draw no progress line: by default a conversion or search that takes more "
                     "than a second shows on standard error, when that is a terminal, how much "
                     "it has read, how fast, and the file it reads.")};
  QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                          QStringLiteral("Print this help and exit.")};
  QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                             QStringLiteral("Print the program's version and exit.")};

  Options() {
    for (const ImportFormatEntry& entry : importFormats()) formats.push_back(formatOption(entry));
  }

  void addTo(QCommandLineParser& parser) const {
    parser.addOption(chooseFolder);
    for (const QCommandLineOption& format : formats) parser.addOption(format);
    for (const QCommandLineOption* option :
         {&listUnconverted, &search, &codePage, &noProgress, &help, &version})
      parser.addOption(*option);
    parser.addPositionalArgument(
        QStringLiteral("folder"),
        QStringLiteral("The folder to work in, or a catalogue file in it."),
        QStringLiteral("[folder | catalogue-file]"));
  }
};

// Names the modes were given by on the command line, each time it was given.
int modesGiven(const QCommandLineParser& parser, const Options& options) {
  int count = 0;
  for (const QString& name : parser.optionNames()) {
    for (const QCommandLineOption& format : options.formats)
      if (format.names().contains(name)) ++count;
    if (options.search.names().contains(name)) ++count;
  }
  return count;
}

// `text` without the full stop that Qt ends its sentences with, as every other message is.
std::string withoutFullStop(std::string text) {
  if (text.ends_with('.')) text.pop_back();
  return text;
}

// What is wrong with the arguments `parser` failed on. Qt's text holds an unknown option as it
// was given, so that one is said here with the name quoted; its other texts name only options
// of the program's own.
std::string parseErrorText(const QCommandLineParser& parser) {
  const QStringList unknown = parser.unknownOptionNames();
  if (unknown.isEmpty()) return withoutFullStop(toBytes(parser.errorText()));
  // As Qt says it ("Unknown option 'bogus'"), the quotes those of a shell.
  std::string text = unknown.size() == 1 ? "Unknown option " : "Unknown options: ";
  for (qsizetype i = 0; i < unknown.size(); ++i) {
    if (i > 0) text += ", ";
    text += shellQuoted(toBytes(unknown.at(i)));
  }
  return text;
}

}  // namespace

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv, std::string& error) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << fromBytes(argv[i]);
  const Options options;
  const QtOptions qtOptions;
  QCommandLineParser parser;
  takeLongOptionsAfterOneDash(parser);
  options.addTo(parser);
  qtOptions.addTo(parser);
  if (!parser.parse(arguments)) {
    error = parseErrorText(parser);
    return std::nullopt;
  }

  CommandLine line;
  if (parser.isSet(options.help)) {
    line.task = Task::kHelp;
    return line;
  }
  if (parser.isSet(options.version)) {
    line.task = Task::kVersion;
    return line;
  }

  if (parser.isSet(options.codePage)) {
    line.codePage = toBytes(parser.value(options.codePage));
    if (*line.codePage == "help") {
      line.task = Task::kCodePageHelp;
      return line;
    }
  }
  if (modesGiven(parser, options) > 1) {
    error = "Give only one of " + consoleOptionsText("and");
    return std::nullopt;
  }
  for (std::size_t i = 0; i < options.formats.size(); ++i) {
    if (!parser.isSet(options.formats[i])) continue;
    line.task = Task::kConvert;
    line.importFormat = &importFormats()[i];
  }
  if (parser.isSet(options.search)) {
    line.task = Task::kSearch;
    line.searchText = toBytes(parser.value(options.search));
  }
  line.listUnconverted = parser.isSet(options.listUnconverted);
  if (line.listUnconverted && line.task != Task::kConvert) {
    error = "--list-unconverted goes only with " + formatOptionsText("or");
    return std::nullopt;
  }
  line.showProgress = !parser.isSet(options.noProgress);
  line.chooseFolder = parser.isSet(options.chooseFolder);
  if (line.chooseFolder && line.task != Task::kWindow) {
    error = "--choose-folder is for the window; it does not go with " + consoleOptionsText("or");
    return std::nullopt;
  }
  // In the form Qt itself takes them, whichever form they were given in ("--style=Fusion").
  for (const QCommandLineOption& option : qtOptions.options) {
    if (!parser.isSet(option)) continue;
    const std::string name = std::string("-").append(toBytes(option.names().first()));
    if (line.task != Task::kWindow) {
      error = name + " is for the window; it does not go with " + consoleOptionsText("or");
      return std::nullopt;
    }
    if (option.valueName().isEmpty()) {
      line.qtArguments.push_back(name);
      continue;
    }
    for (const QString& value : parser.values(option)) {
      line.qtArguments.push_back(name);
      line.qtArguments.push_back(toBytes(value));
    }
  }

  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 1) {
    error = "Unexpected argument " + quotedForTerminal(toBytes(positional.at(1)));
    return std::nullopt;
  }
  if (!positional.isEmpty()) line.folder = toBytes(positional.first());
  return line;
}

bool asksForTheWindow(int argc, const char* const* argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << fromBytes(argv[i]);
  const Options options;
  QCommandLineParser parser;
  takeLongOptionsAfterOneDash(parser);
  options.addTo(parser);
  QtOptions().addTo(parser);
  // Whatever is wrong, the parser has taken in every option it knows.
  (void)parser.parse(arguments);
  for (const QCommandLineOption* option : {&options.help, &options.version, &options.search})
    if (parser.isSet(*option)) return false;
  for (const QCommandLineOption& format : options.formats)
    if (parser.isSet(format)) return false;
  return !(parser.isSet(options.codePage) && parser.value(options.codePage) == "help");
}

std::optional<std::string> qtOptionValue(const CommandLine& line, std::string_view name) {
  std::optional<std::string> value;
  const std::vector<std::string>& arguments = line.qtArguments;
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i].starts_with('-') && std::string_view(arguments[i]).substr(1) == name)
      value = arguments[i + 1];
  }
  return value;
}

std::string consoleOptionsText(std::string_view conjunction) {
  std::string text = formatOptions(", ");
  text.resize(text.size() - 2);  // the last separator
  return text + " " + std::string(conjunction) + " --search";
}

std::string helpText() {
  const Options options;
  QCommandLineParser parser;
  takeLongOptionsAfterOneDash(parser);
  options.addTo(parser);
  // The parser's own first line names no program without an application object; ours does.
  const std::string parsers = parser.helpText().toStdString();
  const std::size_t firstLineEnd = parsers.find('\n');
  std::string text = synopsis();
  if (firstLineEnd != std::string::npos) text += parsers.substr(firstLineEnd + 1);

  // Qt's options apart, from a parser of their own: only its list of options.
  QCommandLineParser qtParser;
  takeLongOptionsAfterOneDash(qtParser);
  QtOptions().addTo(qtParser);
  const std::string qts = qtParser.helpText().toStdString();
  const std::string_view heading = "Options:\n";
  const std::size_t list = qts.find(heading);
  if (list != std::string::npos) {
    text += "\nOptions every Qt program takes, for the window:\n";
    text += qts.substr(list + heading.size());
  }
  text += "\nThe manual page tells more: man " + std::string(kProgramName) + "\n";
  return text;
}

std::string versionText() {
  std::string text(kProgramName);
  text += ' ';
  text += kVersion;
  text += '\n';
  // As LICENSE and the package's copyright file say it.
  text += "Copyright (C) " + std::string(kCopyrightHolder) + "\n";
  text +=
      "License MIT <https://spdx.org/licenses/MIT.html>.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n";
  return text;
}

std::string usageHintText() {
  return "Try '" + std::string(kProgramName) + " --help' for more information.\n";
}

}  // namespace sorvelin
