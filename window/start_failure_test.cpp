// A start that fails before the window, shown in a box for whoever started the program from
// the desktop; and what the one line says to do where Wayland lacks Qt's plugin.
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app_settings.h"
#include "application_start.h"
#include "form1_probe.h"
#include "start_failure.h"

using sorvelin::testing::ShownMessageBoxes;

namespace {

// The variables Qt chooses its platform by, set as a row gives them for the lifetime of the
// object and set back afterwards.
class PlatformVariables {
 public:
  // Clears all three variables first, so that the session running the test cannot affect a row,
  // then applies `settings`. Each entry must be NAME=value with one of these three names, because
  // only they are saved and put back.
  explicit PlatformVariables(const QStringList& settings) {
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) {
      const char* value = std::getenv(name);
      // The value is copied before unsetenv() can invalidate the pointer; nullopt records a
      // variable that was unset, as distinct from one set to empty.
      earlier_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
      ::unsetenv(name);
    }
    for (const QString& setting : settings) {
      const QByteArray bytes = setting.toLocal8Bit();
      // Splits at the first '=', so "WAYLAND_DISPLAY=wayland-0" sets WAYLAND_DISPLAY to
      // "wayland-0", and a value may itself contain '='.
      const qsizetype equals = bytes.indexOf('=');
      ::setenv(bytes.left(equals).constData(), bytes.mid(equals + 1).constData(), 1);
    }
  }
  ~PlatformVariables() {
    for (const auto& [name, value] : earlier_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> earlier_;
};

// Compared whole with the result of waylandAdvice(), so any change of wording there has to be made
// here too.
constexpr char kAdvice[] =
    "Qt's Wayland plugin is not installed: install qt6-wayland, or set QT_QPA_PLATFORM=xcb to "
    "use XWayland";

}  // namespace

class StartFailureTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void failureIsShownInAnErrorBox();
  void waylandWithoutItsPluginSaysWhatToDo_data();
  void waylandWithoutItsPluginSaysWhatToDo();
};

void StartFailureTest::failureIsShownInAnErrorBox() {
  const std::string text = "Cannot enter folder \"/gone\": No such file or directory";
  // Has to exist before the call, as showStartFailure() returns only once its box is dismissed and
  // nothing else in this test does that.
  ShownMessageBoxes boxes;
  sorvelin::showStartFailure(text);
  // A failed QCOMPARE leaves the function, so front() below is never reached on an empty list.
  QCOMPARE(boxes.boxes().size(), std::size_t(1));
  const ShownMessageBoxes::Box& box = boxes.boxes().front();
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.text, QString::fromStdString(text));
  QCOMPARE(box.title, QString::fromLatin1(sorvelin::settings::kApplicationTitle.data(),
                                          qsizetype(sorvelin::settings::kApplicationTitle.size())));
  QVERIFY(box.onlyOk);
  QVERIFY(box.modal);
  QVERIFY(boxes.strangers().isEmpty());
}

// Each row gives the command line options, the environment, whether the plugin is present, and
// whether advice is expected; no advice means an empty string.
void StartFailureTest::waylandWithoutItsPluginSaysWhatToDo_data() {
  QTest::addColumn<QStringList>("qtArguments");
  QTest::addColumn<QStringList>("environment");
  QTest::addColumn<bool>("waylandPlugin");  // whether Qt's plugins hold a Wayland one
  QTest::addColumn<bool>("advised");

  const QStringList session{"WAYLAND_DISPLAY=wayland-0"};
  QTest::newRow("Wayland session") << QStringList() << session << false << true;
  QTest::newRow("Wayland session, the plugin there") << QStringList() << session << true << false;
  QTest::newRow("XDG_SESSION_TYPE=wayland")
      << QStringList() << QStringList{"XDG_SESSION_TYPE=wayland"} << false << true;
  QTest::newRow("QT_QPA_PLATFORM=wayland")
      << QStringList() << QStringList{"QT_QPA_PLATFORM=wayland"} << false << true;
  // Wayland comes first in this list and in a variant form, "wayland-egl"; advice is expected even
  // though xcb follows as a fallback.
  QTest::newRow("QT_QPA_PLATFORM=wayland-egl;xcb")
      << QStringList() << QStringList{"QT_QPA_PLATFORM=wayland-egl;xcb"} << false << true;
  QTest::newRow("-platform wayland")
      << QStringList{"-platform", "wayland"} << QStringList() << false << true;
  // xcb asked for by name: XWayland, or X11, is what failed.
  QTest::newRow("QT_QPA_PLATFORM=xcb in a Wayland session")
      << QStringList() << QStringList{"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-0"} << false
      << false;
  // The option outranks the variable: xcb is what gets used, so advice about Wayland would be
  // wrong here.
  QTest::newRow("-platform xcb over QT_QPA_PLATFORM=wayland")
      << QStringList{"-platform", "xcb"} << QStringList{"QT_QPA_PLATFORM=wayland"} << false
      << false;
  QTest::newRow("X11 session") << QStringList() << QStringList{"XDG_SESSION_TYPE=x11"} << false
                               << false;
  QTest::newRow("no session at all") << QStringList() << QStringList() << false << false;
}

// Builds a plugin folder for the row and asks waylandAdvice() about it, so the result does not
// depend on the plugins installed on the machine. For "Wayland session" the folder holds only the
// xcb and offscreen names and the result must equal kAdvice; with libqwayland-generic.so added,
// the same session must give an empty string.
void StartFailureTest::waylandWithoutItsPluginSaysWhatToDo() {
  QFETCH(QStringList, qtArguments);
  QFETCH(QStringList, environment);
  QFETCH(bool, waylandPlugin);
  QFETCH(bool, advised);
  QTemporaryDir plugins;
  QVERIFY(plugins.isValid());
  QVERIFY(QDir(plugins.path()).mkdir("platforms"));
  QStringList files{"libqxcb.so", "libqoffscreen.so"};
  if (waylandPlugin) files << "libqwayland-generic.so";
  for (const QString& name : files) {
    // Opening for writing creates the file, which stays empty, so the result can depend on file
    // names but not on loading a plugin.
    QFile file(plugins.path() + "/platforms/" + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  std::vector<std::string> arguments;
  for (const QString& argument : qtArguments) arguments.push_back(argument.toStdString());

  // Must stay in scope during the call below; its destructor restores the variables even when
  // QCOMPARE returns early.
  const PlatformVariables variables(environment);
  QCOMPARE(QString::fromStdString(sorvelin::waylandAdvice(arguments, plugins.path())),
           advised ? QString::fromLatin1(kAdvice) : QString());
}

// Creates the application object before any test runs, so the variables changed by the rows come
// too late to alter the platform this program itself runs on.
QTEST_MAIN(StartFailureTest)
#include "start_failure_test.moc"
