#include "cli/Commands.h"
#include "cli/Interrupts.h"
#include "transfer/EventLoopChoice.h"

int main(int argc, char* argv[]) {
  zentrova::UsePlainEventLoop();
  zentrova::InstallInterruptHandlers();
  return zentrova::RunCli(argc, argv, zentrova::Console{});
}
