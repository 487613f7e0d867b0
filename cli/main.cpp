#include <cstdio>
#include <string_view>

#include "cli/Commands.h"
#include "cli/Interrupts.h"

namespace {

struct Command {
  std::string_view name;
  int (*run)(int argc, char* argv[]);
  std::string_view summary;
};

constexpr Command kCommands[] = {
    {"info", zentrova::RunInfoCommand, "show the firmware version of an image"},
    {"convert", zentrova::RunConvertCommand, "convert an S-record file into a binary image"},
    {"compress", zentrova::RunCompressCommand, "compress a converted image into Inter.img"},
    {"decompress", zentrova::RunDecompressCommand,
     "decode a compressed image back into the converted image"},
    {"download", zentrova::RunDownloadCommand, "write a firmware image into a router"},
    {"module", zentrova::RunModuleCommand, "write a user module into the router's special sector"},
};

void PrintUsage(std::FILE* out) {
  std::fputs(
      "Usage: zentrova-cli COMMAND [OPTIONS]\n"
      "\n"
      "Writes firmware images and user modules into Korvane routers, and prepares\n"
      "images, as the Zentrova window does.\n"
      "\n"
      "Commands:\n",
      out);
  for (const Command& command : kCommands) {
    std::fprintf(out, "  %-10.*s %.*s\n", static_cast<int>(command.name.size()),
                 command.name.data(), static_cast<int>(command.summary.size()),
                 command.summary.data());
  }
  std::fputs("\n'zentrova-cli COMMAND --help' describes each command.\n", out);
}

}  // namespace

int main(int argc, char* argv[]) {
  zentrova::InstallInterruptHandlers();
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return 0;
  }
  for (const Command& command : kCommands) {
    if (command.name == name) return command.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "zentrova-cli: unknown command '%.*s'\n\n", static_cast<int>(name.size()),
               name.data());
  PrintUsage(stderr);
  return 2;
}
