/*
 * Checks the list of candidate places row by row, then the lookup of the process's own file
 * against the running test itself. The rows vary the own file and the installed place, while the
 * name and the relative place stay fixed. The listed paths are only compared as text, so none of
 * them has to exist on the machine.
 */
#include <QStringList>
#include <QTest>
#include <string>
#include <vector>

#include "window_program.h"

namespace {

const char kName[] = "sorvelin-converter-window";
const char kFromOwn[] = "../libexec/sorvelin-converter/sorvelin-converter-window";
const char kInstalled[] = "/usr/libexec/sorvelin-converter/sorvelin-converter-window";

// QCOMPARE checks a QStringList item by item and reports the first difference, so order and count
// matter too.
QStringList listed(const std::vector<std::string>& places) {
  QStringList list;
  for (const std::string& place : places) list << QString::fromStdString(place);
  return list;
}

}  // namespace

class WindowProgramTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void placesAreAbsoluteWhateverTheOwnFile_data();
  void placesAreAbsoluteWhateverTheOwnFile();
  void ownFileOfThisProcessIsAbsolute();
};

void WindowProgramTest::placesAreAbsoluteWhateverTheOwnFile_data() {
  QTest::addColumn<QString>("ownFile");
  QTest::addColumn<QString>("installed");
  QTest::addColumn<QStringList>("places");

  // The ".." stays in the expected path, since places are joined and not resolved: "/usr/bin/" +
  // "../libexec/...".
  QTest::newRow("installed") << "/usr/bin/sorvelin-converter" << kInstalled
                             << QStringList{"/usr/bin/sorvelin-converter-window",
                                            QString("/usr/bin/") + kFromOwn, kInstalled};
  QTest::newRow("a build tree") << "/home/u/build/main/sorvelin-converter" << kInstalled
                                << QStringList{"/home/u/build/main/sorvelin-converter-window",
                                               QString("/home/u/build/main/") + kFromOwn,
                                               kInstalled};
  // The only slash is the first character, so the folder is "/" itself and no second slash comes
  // before the name.
  QTest::newRow("at the root") << "/sorvelin-converter" << kInstalled
                               << QStringList{"/sorvelin-converter-window", QString("/") + kFromOwn,
                                              kInstalled};
  // Without /proc, or with a name that is not a path: the current folder is never one.
  QTest::newRow("own file unknown") << "" << kInstalled << QStringList{kInstalled};
  QTest::newRow("own file relative")
      << "sorvelin-converter" << kInstalled << QStringList{kInstalled};
  // This name holds a slash but does not start with one; looking for a slash alone would list
  // places under "bin/".
  QTest::newRow("own file in a relative folder")
      << "bin/sorvelin-converter" << kInstalled << QStringList{kInstalled};
  QTest::newRow("installed place relative too")
      << ""
      << "libexec/sorvelin-converter-window" << QStringList{};
}

void WindowProgramTest::placesAreAbsoluteWhateverTheOwnFile() {
  QFETCH(QString, ownFile);
  QFETCH(QString, installed);
  QFETCH(QStringList, places);
  QCOMPARE(listed(sorvelin::windowProgramPlaces(ownFile.toStdString(), kName, kFromOwn,
                                                installed.toStdString())),
           places);
}

void WindowProgramTest::ownFileOfThisProcessIsAbsolute() {
  const std::string own = sorvelin::ownProgramFile();
  QVERIFY(own.starts_with('/'));
  // Ties the test to the file name of its own program: building it under another name fails here.
  QVERIFY(own.ends_with("/window_program_test"));
}

QTEST_APPLESS_MAIN(WindowProgramTest)
#include "window_program_test.moc"
