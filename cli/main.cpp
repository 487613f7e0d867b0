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
    "  compress    compress an image into Inter.img (SOURCE [--output FILE] [--verbose])\n";

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  if (std::strcmp(argv[1], "compress") == 0) return zentrova::RunCompressCommand(argc - 1, argv + 1);
  std::fprintf(stderr, "zentrova-cli: unknown command '%s'\n\n%s", argv[1], kUsage);
  return 2;
}
