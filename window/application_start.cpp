#include "application_start.h"

#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <mutex>
#include <optional>
#include <vector>

#include "command_line.h"
#include "diagnostic.h"
#include "exit_status.h"

namespace sorvelin {
namespace {

// A message of Qt's with the place it was logged from, copied to be passed on later.
struct HeldMessage {
  QtMsgType type;
  QByteArray file;
  int line;
  QByteArray function;
  QByteArray category;
  QString text;
};

// What is held while Qt starts; one start at a time.
struct Start {
  std::mutex mutex;
  std::string where;
  std::string advice;  // what to do, when Qt cannot start: waylandAdvice()
  bool quiet = false;
  std::vector<HeldMessage> messages;
};
Start* current = nullptr;

// `text` on one line, without the full stop that would end a sentence of its own.
QString asClause(const QString& text) {
  QString clause = text;
  for (QChar& c : clause)
    if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
  clause = clause.simplified();
  if (clause.endsWith(QLatin1Char('.'))) clause.chop(1);
  return clause;
}

[[noreturn]] void failToStart(const Start& start, const QString& fatal) {
  // Qt is halfway through starting: nothing of it is to run on the way out.
  if (start.quiet) ::_exit(kExitFailure);
  // Qt's warnings say what went wrong (the display it could not connect to, the plugin it could
  // not find); its last word is mostly the advice to reinstall.
  QStringList reasons;
  for (const HeldMessage& message : start.messages)
    if (message.type == QtWarningMsg || message.type == QtCriticalMsg)
      reasons << asClause(message.text);
  if (reasons.isEmpty()) reasons << asClause(fatal);
  const std::string advice = start.advice.empty() ? "" : "; " + start.advice;
  printDiagnostic("Cannot open the window: " + start.where + ": " +
                  reasons.join(QStringLiteral("; ")).toLocal8Bit().toStdString() + advice + "; " +
                  consoleOptionsText("and") + " work without a display");
  ::_exit(kExitFailure);
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  std::lock_guard<std::mutex> lock(current->mutex);
  if (type == QtFatalMsg) failToStart(*current, text);
  current->messages.push_back({type, QByteArray(context.file), context.line,
                               QByteArray(context.function), QByteArray(context.category), text});
}

}  // namespace

WindowApplication::WindowApplication(const std::string& programName,
                                     const std::vector<std::string>& qtArguments,
                                     const std::string& where, bool quiet)
    : arguments_{programName} {
  arguments_.insert(arguments_.end(), qtArguments.begin(), qtArguments.end());
  for (std::string& argument : arguments_) argv_.push_back(argument.data());
  argv_.push_back(nullptr);
  argc_ = int(arguments_.size());

  Start start;
  start.where = where;
  start.quiet = quiet;
  start.advice = waylandAdvice(qtArguments, QLibraryInfo::path(QLibraryInfo::PluginsPath));
  current = &start;
  const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
  app_ = std::make_unique<QApplication>(argc_, argv_.data());
  qInstallMessageHandler(previous);
  current = nullptr;
  for (const HeldMessage& message : start.messages) {
    const QMessageLogContext context(
        message.file.isNull() ? nullptr : message.file.constData(), message.line,
        message.function.isNull() ? nullptr : message.function.constData(),
        message.category.isNull() ? nullptr : message.category.constData());
    previous(message.type, context, message.text);
  }
}

WindowApplication::~WindowApplication() = default;

std::string waylandAdvice(const std::vector<std::string>& qtArguments,
                          const QString& pluginFolder) {
  std::optional<QByteArray> platform;
  for (std::size_t i = 0; i + 1 < qtArguments.size(); ++i)
    if (qtArguments[i] == "-platform") platform = QByteArray::fromStdString(qtArguments[i + 1]);
  if (!platform && qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    platform = qgetenv("QT_QPA_PLATFORM");
  // Qt takes the first of a list ("wayland;xcb"), with its options after a colon.
  const bool waylandNamed = platform && platform->split(';').first().startsWith("wayland");
  const bool waylandSession =
      !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
  if (!(waylandNamed || (!platform && waylandSession))) return {};
  const QStringList plugins = QDir(pluginFolder + QStringLiteral("/platforms"))
                                  .entryList({QStringLiteral("libqwayland*")}, QDir::Files);
  if (!plugins.isEmpty()) return {};
  return "Qt's Wayland plugin is not installed: install qt6-wayland, or set QT_QPA_PLATFORM=xcb "
         "to use XWayland";
}

}  // namespace sorvelin
