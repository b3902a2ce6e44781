// Qt's own options given to the program reach the window's application object as they would in
// any Qt program: the style, the layout direction, the window's title.
#include <QApplication>
#include <QStyle>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "application_start.h"
#include "command_line.h"
#include "fakes.h"
#include "form1.h"
#include "test_working_dir.h"

using sorvelin::Form1;
using sorvelin::testing::CallLog;
using sorvelin::testing::RecordingMessageBox;
using sorvelin::testing::TestWorkingDir;

class QtOptionsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theWindowIsShownAsQtsOptionsSay();
};

void QtOptionsTest::theWindowIsShownAsQtsOptionsSay() {
  QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
  QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
  TestWorkingDir dir;
  CallLog log;
  Form1 form(std::make_unique<RecordingMessageBox>(log));
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QCOMPARE(form.windowHandle()->title(), QStringLiteral("Given title"));
  QCOMPARE(form.layoutDirection(), Qt::RightToLeft);
}

// The application is made as the program makes it, from the options as the program takes them
// apart, in the forms a user may give them; the folder stays the program's.
int main(int argc, char* argv[]) {
  const char* const arguments[] = {argv[0],  "--style=Fusion", "-reverse",
                                   "folder", "-qwindowtitle",  "Given title"};
  std::string error;
  const std::optional<sorvelin::CommandLine> line =
      sorvelin::parseCommandLine(int(std::size(arguments)), arguments, error);
  if (!line || line->folder != "folder") {
    std::fprintf(stderr, "the options were not taken: %s\n", error.c_str());
    return 1;
  }
  sorvelin::WindowApplication application(argv[0], line->qtArguments, "the test's platform");
  QtOptionsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "qt_options_test.moc"
