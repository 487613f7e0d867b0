#include <QApplication>
#include <QLabel>

#include "res/Texts.h"

// The window program takes no options; it simply opens its one window.
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QLabel window(QStringLiteral("Korvane Zentrova 3.00"));
  window.setWindowTitle(QStringLiteral("Korvane Zentrova 3.00"));
  window.show();
  return application.exec();
}
