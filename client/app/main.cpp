// TamrixPrint: the label print client. It takes no arguments.
#include <QApplication>

#include "client/app/tamrix_app.h"
#include "client/common/program_look.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("TamrixPrint");
  QApplication::setDesktopFileName("tamrixprint");
  QApplication::setWindowIcon(ProgramIcon());
  LoadQtTranslations(application);
  CTamrixPrintApp app;
  app.InitInstance();
  return app.ExitInstance();
}
