// The program's one version, from the build, against the Debian package's.
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "command_line.h"
#include "sorvelin_version.h"

class VersionTest : public QObject {
  Q_OBJECT

 private slots:
  void versionTextIsTheBuildsVersion() {
    QCOMPARE(QString::fromStdString(sorvelin::versionText()),
             QStringLiteral("sorvelin-converter %1\n").arg(QLatin1StringView(sorvelin::kVersion)));
  }

  // The newest entry of debian/changelog, "sorvelin-converter (1.0-1) ...", packages this
  // version: the upstream part of its version, before the Debian revision, is the build's.
  void debianChangelogPackagesThisVersion() {
    QFile changelog(QStringLiteral(SORVELIN_SOURCE_DIR "/debian/changelog"));
    QVERIFY2(changelog.open(QIODevice::ReadOnly), qPrintable(changelog.fileName()));
    const QString firstLine = QString::fromUtf8(changelog.readLine());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"(^sorvelin-converter \(([^()-]+)-[^()]+\) )"))
            .match(firstLine);
    QVERIFY2(match.hasMatch(), qPrintable(firstLine));
    QCOMPARE(match.captured(1), QLatin1StringView(sorvelin::kVersion));
  }
};

QTEST_APPLESS_MAIN(VersionTest)
#include "version_test.moc"
