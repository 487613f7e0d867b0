/*
 * Installs the event loop, then the interrupt handlers, then runs the command.
 */
#include "cli/Commands.h"
#include "cli/Interrupts.h"
#include "eventloop/EventLoopChoice.h"

int main(int argc, char* argv[]) {
  zentrova::InstallEventLoop();
  zentrova::InstallInterruptHandlers();
  return zentrova::RunCli(argc, argv, zentrova::Console{});
}
