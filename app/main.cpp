#include <QApplication>

#include "app/CTransferApp.h"

// The window program takes no options: it runs its one window and ends.
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  zentrova::CTransferApp app(QCoreApplication::applicationFilePath());
  app.InitInstance();
  return 0;
}
