#include <cstdio>
#include <string>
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

void PrintUsage() {
  std::FILE* out = stdout;
  std::fputs(
      "Usage: zentrova-cli COMMAND [OPTIONS]\n"
      "       zentrova-cli --help | --version\n"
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
  std::fputs(
      "\n"
      "  --help     this text\n"
      "  --version  the program's version\n"
      "\n"
      "'zentrova-cli COMMAND --help' describes each command.\n",
      out);
}

// Wrong usage before a command is chosen: one line, exit status 2.
int Wrong(const std::string& what) {
  std::fprintf(stderr, "zentrova-cli: %s (see 'zentrova-cli --help')\n", what.c_str());
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  zentrova::InstallInterruptHandlers();
  if (argc < 2) return Wrong("name a COMMAND");
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage();
    return 0;
  }
  if (name == "--version") {
    std::puts("zentrova-cli " ZENTROVA_VERSION);
    return 0;
  }
  for (const Command& command : kCommands) {
    if (command.name == name) return command.run(argc - 1, argv + 1);
  }
  if (name.size() > 1 && name[0] == '-') return Wrong("unknown option '" + name + "'");
  return Wrong("unknown command '" + name + "'");
}
