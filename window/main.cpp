#include <QApplication>

#include "app_icon.h"
#include "form1.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  app.setWindowIcon(sorvelin::applicationIcon());
  app.setDesktopFileName(QStringLiteral("sorvelin-converter"));
  sorvelin::Form1 form;
  form.show();
  return app.exec();
}
