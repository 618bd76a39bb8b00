// TamrixPrint: the label print client. It takes no arguments.
#include <QApplication>

#include "client/app/tamrix_app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("TamrixPrint");
  CTamrixPrintApp app;
  app.InitInstance();
  return app.ExitInstance();
}
