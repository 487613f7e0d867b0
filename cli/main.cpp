#include <cstdio>
#include <cstring>

#include "cli/Commands.h"

namespace {

constexpr char kUsage[] =
    "Usage: zentrova-cli COMMAND [OPTIONS]\n"
    "\n"
    "Writes firmware images and user modules into Korvane routers.\n"
    "\n"
    "Commands:\n"
    "  help        show this text\n"
    "  info IMAGE  show the firmware version of an image\n"
    "  convert --base-address HEX SOURCE [--output FILE]\n"
    "              convert a firmware S-record file into a binary image\n"
    "  convert --module SOURCE [--output FILE]\n"
    "              convert a user-module S-record file (default inter.img)\n";

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  if (std::strcmp(argv[1], "info") == 0) return zentrova::RunInfoCommand(argc - 1, argv + 1);
  if (std::strcmp(argv[1], "convert") == 0) return zentrova::RunConvertCommand(argc - 1, argv + 1);
  std::fprintf(stderr, "zentrova-cli: unknown command '%s'\n\n%s", argv[1], kUsage);
  return 2;
}
