#include "cli/Commands.h"
#include "cli/Interrupts.h"

int main(int argc, char* argv[]) {
  zentrova::InstallInterruptHandlers();
  return zentrova::RunCli(argc, argv, zentrova::Console{});
}
