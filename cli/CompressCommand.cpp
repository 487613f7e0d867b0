// zentrova-cli compress SOURCE [--output FILE] [--verbose]
//
// Writes exactly the file the Download command would send for SOURCE: its
// "-lh5-" stream followed by the trailer, by default as "Inter.img" in the
// working directory. Exit status: 0 written, 1 failed, 2 wrong usage.

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "lzh/CompressImage.h"

namespace zentrova {

namespace {

constexpr char kCompressUsage[] = "Usage: zentrova-cli compress SOURCE [--output FILE] [--verbose]\n";

struct CompressArguments {
  std::string source;
  std::string output = kCompressedImageName;
  bool verbose = false;
};

bool ParseCompressArguments(int argc, char* argv[], CompressArguments& arguments) {
  bool haveSource = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--verbose") {
      arguments.verbose = true;
    } else if (argument == "--output" && i + 1 < argc) {
      arguments.output = argv[++i];
    } else if (!argument.starts_with("--") && !haveSource) {
      arguments.source = argument;
      haveSource = true;
    } else {
      return false;
    }
  }
  return haveSource;
}

}  // namespace

int RunCompressCommand(int argc, char* argv[]) {
  CompressArguments arguments;
  if (!ParseCompressArguments(argc, argv, arguments)) {
    std::fputs(kCompressUsage, stderr);
    return 2;
  }
  // The memory line and the progress dots go to standard error, so that
  // standard output stays free for the log lines of other commands.
  const bool written = CompressImage(arguments.source, arguments.output,
                                     arguments.verbose ? &std::cerr : nullptr);
  if (arguments.verbose) std::cerr << '\n';
  if (!written) {
    std::cerr << "zentrova-cli: cannot compress '" << arguments.source << "' into '"
              << arguments.output << "'\n";
    return 1;
  }
  return 0;
}

}  // namespace zentrova
