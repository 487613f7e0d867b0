// zentrova-cli: picks the command named by the first argument.

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/Commands.h"

namespace zentrova {
namespace {

struct Command {
  std::string_view name;
  int (*run)(int argc, char* argv[], const Console& console);
  std::string_view summary;
};

constexpr Command kCommands[] = {
    {"info", RunInfoCommand, "show the firmware version of an image"},
    {"convert", RunConvertCommand, "convert an S-record file into a binary image"},
    {"compress", RunCompressCommand, "compress a converted image into Inter.img"},
    {"decompress", RunDecompressCommand, "decode a compressed image back into the converted image"},
    {"download", RunDownloadCommand, "write a firmware image into a router"},
    {"module", RunModuleCommand, "write a user module into the router's special sector"},
};

void PrintUsage(std::FILE* out) {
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
int Wrong(std::FILE* err, const std::string& what) {
  std::fprintf(err, "zentrova-cli: %s (see 'zentrova-cli --help')\n", what.c_str());
  return 2;
}

}  // namespace

int RunCli(int argc, char* argv[], const Console& console) {
  if (argc < 2) return Wrong(console.err, "name a COMMAND");
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(console.out);
    return 0;
  }
  if (name == "--version") {
    std::fputs("zentrova-cli " ZENTROVA_VERSION "\n", console.out);
    return 0;
  }
  for (const Command& command : kCommands) {
    if (command.name == name) return command.run(argc - 1, argv + 1, console);
  }
  if (name.size() > 1 && name[0] == '-') return Wrong(console.err, "unknown option '" + name + "'");
  return Wrong(console.err, "unknown command '" + name + "'");
}

}  // namespace zentrova
