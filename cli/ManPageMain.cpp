// Prints the COMMANDS section of zentrova-cli's man page (for help2man's
// --include), made from the commands' own usage texts.

#include <cstdio>

#include "cli/Commands.h"
#include "cli/ManPage.h"

int main() {
  using namespace zentrova;
  const CommandDescription commands[] = {
      DescribeInfoCommand(),       DescribeConvertCommand(),  DescribeCompressCommand(),
      DescribeDecompressCommand(), DescribeDownloadCommand(), DescribeModuleCommand(),
      DescribeStatusCommand(),
  };
  std::fputs(CommandsManSection(commands).c_str(), stdout);
  return 0;
}
