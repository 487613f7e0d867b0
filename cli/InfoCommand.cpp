// zentrova-cli info IMAGE: the firmware version an image carries.

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/Commands.h"
#include "image/ImageHeader.h"
#include "res/Texts.h"

namespace zentrova {
namespace {

constexpr char kInfoUsage[] =
    "Usage: zentrova-cli info IMAGE\n"
    "\n"
    "Prints the firmware version in the header of a binary image (the text the\n"
    "Download command shows). Exits 1 with \"Error in file format\" when the image\n"
    "lacks the tag \"REV-\" at offset 8, or when it cannot be opened.\n";

}  // namespace

int RunInfoCommand(int argc, char* argv[]) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kInfoUsage, stdout);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs(kInfoUsage, stderr);
    return 2;
  }
  const std::string path = argv[1];
  ImageHeader header;
  if (!header.ReadImageHeader(path, FileShare::Shared)) {
    std::string cause =
        FileErrorText(static_cast<int>(FileErrorCauseFromErrno(header.ReadError())));
    if (!cause.empty() && cause.back() == '\n') cause.pop_back();
    std::fprintf(stderr, "zentrova-cli: cannot open %s: %s\n", path.c_str(), cause.c_str());
    return 1;
  }
  if (!header.HasImageTag()) {
    std::fprintf(stderr, "%s\n", LoadString(IDS_FILE_FORMAT_ERROR).c_str());
    return 1;
  }
  std::printf("%s\n", header.FormatVersionText().c_str());
  return 0;
}

}  // namespace zentrova
