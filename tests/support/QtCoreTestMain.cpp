// main() for test programs that use sockets, timers or the event loop: they
// need one application object for the whole run, on the event loop the
// programs run (ZENTROVA_EVENT_LOOP=qt: Qt's own).

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "eventloop/EventLoopChoice.h"

int main(int argc, char* argv[]) {
  zentrova::InstallEventLoop();
  QCoreApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
