// The program's one version, from the build, against the Debian package's, and its copyright
// and licence against LICENSE's.
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "command_line.h"
#include "sorvelin_version.h"

class VersionTest : public QObject {
  Q_OBJECT

 private slots:
  // The first line names the program and the build's version; then the copyright, the licence
  // and the warranty follow, as GNU programs print them.
  void versionTextIsTheBuildsVersion() {
    const QStringList lines = QString::fromStdString(sorvelin::versionText()).split('\n');
    QCOMPARE(lines.size(), 6);  // the last empty, after the final line end
    QCOMPARE(lines.at(0),
             QStringLiteral("sorvelin-converter %1").arg(QLatin1StringView(sorvelin::kVersion)));
    QVERIFY2(lines.at(1).startsWith("Copyright (C) "), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).startsWith("License MIT "), qPrintable(lines.at(2)));
    QVERIFY2(lines.at(4).contains("NO WARRANTY"), qPrintable(lines.at(4)));
    QCOMPARE(lines.at(5), QString());
  }

  // The copyright line is LICENSE's, and LICENSE holds the MIT licence that the package's
  // copyright file names; its holder and year are the package's too.
  void versionTextCopyrightIsTheLicenseFiles() {
    QFile license(QStringLiteral(SORVELIN_SOURCE_DIR "/LICENSE"));
    QVERIFY2(license.open(QIODevice::ReadOnly), qPrintable(license.fileName()));
    const QStringList licenseLines = QString::fromUtf8(license.readAll()).split('\n');
    QCOMPARE(licenseLines.value(0), QStringLiteral("MIT License"));
    const QRegularExpression copyright(QStringLiteral("^Copyright \\(c\\) (.+)$"));
    const QRegularExpressionMatch licensed = copyright.match(licenseLines.value(2));
    QVERIFY2(licensed.hasMatch(), qPrintable(licenseLines.value(2)));

    const QStringList lines = QString::fromStdString(sorvelin::versionText()).split('\n');
    QCOMPARE(lines.value(1), QStringLiteral("Copyright (C) ") + licensed.captured(1));

    QFile debianCopyright(QStringLiteral(SORVELIN_SOURCE_DIR "/debian/copyright"));
    QVERIFY2(debianCopyright.open(QIODevice::ReadOnly), qPrintable(debianCopyright.fileName()));
    const QString packaged = QString::fromUtf8(debianCopyright.readAll());
    QVERIFY(packaged.contains(QStringLiteral("\nCopyright: ") + licensed.captured(1) + "\n"));
    QVERIFY(packaged.contains(QStringLiteral("\nLicense: Expat\n")));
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
