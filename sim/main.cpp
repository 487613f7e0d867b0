#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::puts("Usage: zentrova-router-sim [--listen ADDR:PORT]\n"
                "Plays a Korvane router's download service on loopback.");
      return 0;
    }
  }
  std::fputs("zentrova-router-sim: not built yet\n", stderr);
  return 1;
}
