#include "program_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "test_folders.h"
#include "write_all.h"

extern char** environ;

namespace sorvelin::testing {
namespace {

// Copied as the process starts: a child that has become another user may no longer reach the
// build tree (under a home folder of mode 0700, say), nor make the copy in a folder of root's.
// The window program goes beside it, where the program looks for it first.
const ProgramCopy& converter() {
  static const ProgramCopy copy = [] {
#ifdef SORVELIN_CONVERTER_WINDOW
    if (ProgramCopy window = copyForEveryUser(SORVELIN_CONVERTER_WINDOW); !window.error.empty())
      return window;
#endif
    return copyForEveryUser(SORVELIN_CONVERTER);
  }();
  return copy;
}
[[maybe_unused]] const bool kCopiedAtStart = (converter(), true);

// The environment of this test, without a display to reach, with messages in plain English and
// with the test's own desktop folders; QT_DEBUG_PLUGINS makes a plugin that Qt loads say so on
// standard error.
std::vector<std::string> programEnvironment(const DesktopFolders& folders) {
  const std::string_view dropped[] = {
      "DISPLAY",       "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",  "LC_ALL",          "LANG",
      "LANGUAGE",      "LC_MESSAGES",     "QT_DEBUG_PLUGINS", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
      "XDG_DATA_HOME", "XDG_STATE_HOME",  "XDG_RUNTIME_DIR"};
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool keep = true;
    for (const std::string_view drop : dropped) keep = keep && name != drop;
    if (keep) entries.emplace_back(text);
  }
  entries.emplace_back("LC_ALL=C");
  entries.emplace_back("QT_DEBUG_PLUGINS=1");
  entries.insert(entries.end(), folders.environment.begin(), folders.environment.end());
  return entries;
}

// Appends what `fd` holds until its writer closes it; false when it can no longer be read.
bool drain(int fd, std::string& into) {
  char buffer[65536];
  const ssize_t n = retryInterrupted([&] { return ::read(fd, buffer, sizeof buffer); });
  if (n > 0) into.append(buffer, std::size_t(n));
  return n > 0;
}

// A new pseudo-terminal as TerminalOptions describes it: its master side (or -1, with `error`
// set) and the path of its other side, the program's.
int openTerminal(const TerminalOptions& options, std::string& slavePath, std::string& error) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios modes{};
  const winsize size{24, options.columns, 0, 0};
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
      ::tcgetattr(master, &modes) != 0) {
    error = std::string("pseudo-terminal: ") + std::strerror(errno);
    if (master >= 0) ::close(master);
    return -1;
  }
  // Keys typed reach the program, as Ctrl+C its signal, without coming back as output.
  modes.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
  char path[128];
  if (::tcsetattr(master, TCSANOW, &modes) != 0 || ::ioctl(master, TIOCSWINSZ, &size) != 0 ||
      ::ptsname_r(master, path, sizeof path) != 0) {
    error = std::string("pseudo-terminal: ") + std::strerror(errno);
    ::close(master);
    return -1;
  }
  slavePath = path;
  return master;
}

}  // namespace

ProgramOutcome runConverterProcess(const std::vector<std::string>& arguments,
                                   const RunOptions& options) {
  const Output output = options.output;
  ProgramOutcome outcome;
  const DesktopFolders& folders = desktopFolders();
  if (!converter().error.empty() || !folders.error.empty()) {
    outcome.error = converter().error.empty() ? folders.error : converter().error;
    return outcome;
  }
  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
    outcome.error = std::string("pipe: ") + std::strerror(errno);
    return outcome;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output == Output::kFullDisk) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  }
  if (const std::optional<OutputFile>& file = options.outputFile) {
    const int flags = O_WRONLY | O_CREAT | (file->append ? O_APPEND : O_TRUNC);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, file->name.c_str(), flags, 0644);
  }
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  // In a session of its own, the first terminal the program opens becomes its controlling one.
  int terminal = -1;
  std::string terminalPath;
  if (const std::optional<TerminalOptions>& wanted = options.terminal) {
    terminal = openTerminal(*wanted, terminalPath, outcome.error);
    if (terminal < 0) {
      posix_spawn_file_actions_destroy(&actions);
      for (const int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) ::close(fd);
      return outcome;
    }
    const int first = wanted->standardError ? STDERR_FILENO : STDOUT_FILENO;
    if (wanted->standardError || wanted->standardOutput)
      posix_spawn_file_actions_addopen(&actions, first, terminalPath.c_str(), O_RDWR, 0);
    if (wanted->standardError && wanted->standardOutput)
      posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  }
  for (const int fd : options.closedDescriptors) posix_spawn_file_actions_addclose(&actions, fd);
  if (output == Output::kClosedPipe) ::close(outPipe[0]);

  // Limits are set as a user sets them, by the shell's ulimit (-f in blocks of 512 bytes, -v in
  // KiB).
  std::string limits;
  if (options.fileSizeLimit)
    limits += "ulimit -f " + std::to_string(*options.fileSizeLimit / 512) + " && ";
  if (options.openFileLimit)
    limits += "ulimit -n " + std::to_string(*options.openFileLimit) + " && ";
  if (options.addressSpaceLimit)
    limits += "ulimit -v " + std::to_string(*options.addressSpaceLimit / 1024) + " && ";
  std::vector<std::string> argv = options.launcher;
  if (!limits.empty()) argv.insert(argv.end(), {"/bin/sh", "-c", limits + R"(exec "$0" "$@")"});
  argv.push_back(converter().path);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> argvPointers;
  for (std::string& argument : argv) argvPointers.push_back(argument.data());
  argvPointers.push_back(nullptr);
  std::vector<std::string> environment = programEnvironment(folders);
  // A terminal that takes escape sequences, as a terminal window is, whatever the test's own.
  std::vector<std::string> given = options.environment;
  if (options.terminal) given.insert(given.begin(), "TERM=xterm-256color");
  for (const std::string& entry : given) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      outcome.error = "not NAME=value: " + entry;
      return outcome;
    }
    const std::string_view name = std::string_view(entry).substr(0, equals + 1);
    std::erase_if(environment, [&](const std::string& kept) { return kept.starts_with(name); });
    environment.push_back(entry);
  }
  std::vector<char*> environmentPointers;
  for (std::string& entry : environment) environmentPointers.push_back(entry.data());
  environmentPointers.push_back(nullptr);

  // Every signal at its default action, as a shell starts a program: a signal this process
  // ignores (as the program's own set-up ignores SIGXFSZ) would otherwise stay ignored.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | (terminal >= 0 ? POSIX_SPAWN_SETSID : 0));
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, argvPointers[0], &actions, &attributes,
                                     argvPointers.data(), environmentPointers.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (spawned != 0) {
    outcome.error = "cannot start " + argv[0] + ": " + std::strerror(spawned);
    if (output != Output::kClosedPipe) ::close(outPipe[0]);
    ::close(errPipe[0]);
    if (terminal >= 0) ::close(terminal);
    return outcome;
  }
  if (options.terminal && options.terminal->onStart) options.terminal->onStart(pid);

  // The pipes and the terminal at once, so that the program never waits on a full one. The
  // terminal's reads fail once the program has closed it.
  ProgramRun& run = outcome.run.emplace();
  constexpr int kTerminal = 2;
  pollfd fds[3] = {{output == Output::kClosedPipe ? -1 : outPipe[0], POLLIN, 0},
                   {errPipe[0], POLLIN, 0},
                   {terminal, POLLIN, 0}};
  std::string* into[3] = {&run.out, &run.err, &run.terminal};
  int open = (fds[0].fd >= 0) + 1 + (terminal >= 0);
  while (open > 0) {
    if (retryInterrupted([&] { return ::poll(fds, 3, -1); }) < 0) break;
    for (int i = 0; i < 3; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      if (!drain(fds[i].fd, *into[i])) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else if (i == kTerminal && options.terminal->onOutput) {
        options.terminal->onOutput(run.terminal, fds[i].fd);
      }
    }
  }
  for (const pollfd& fd : fds)
    if (fd.fd >= 0) ::close(fd.fd);

  int status = 0;
  (void)retryInterrupted([&] { return ::waitpid(pid, &status, 0); });
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

}  // namespace sorvelin::testing
