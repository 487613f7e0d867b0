#include <cstdio>
#include <cstring>

namespace {

constexpr char kUsage[] =
    "Usage: zentrova-cli COMMAND [OPTIONS]\n"
    "\n"
    "Writes firmware images and user modules into Korvane routers.\n"
    "\n"
    "Commands:\n"
    "  help        show this text\n";

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  std::fprintf(stderr, "zentrova-cli: unknown command '%s'\n\n%s", argv[1], kUsage);
  return 2;
}
