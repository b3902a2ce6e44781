// The window's caption and the About message's credit line name the build's version.
#include <QTest>
#include <string>

#include "app_settings.h"
#include "sorvelin_version.h"

class AppSettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void captionNamesTheVersion() {
    const std::string expected = "Sorvelin Converter " + std::string(sorvelin::kVersion);
    QCOMPARE(std::string(sorvelin::settings::kWindowCaption), expected);
    QCOMPARE(std::string(sorvelin::settings::kCreditLine), expected + " by the Sorvelin project");
  }
};

QTEST_APPLESS_MAIN(AppSettingsTest)
#include "app_settings_test.moc"
