// zentrova-cli info IMAGE: the firmware version an image carries.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/ArgumentList.h"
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
  ArgumentList args(argc, argv, 1);
  if (TakeHelp(args, kInfoUsage)) return 0;
  const std::vector<std::string> images = args.TakePositionals();
  if (args.HasError() || images.size() != 1) return UsageError(kInfoUsage, args.Error());
  const std::string& path = images.front();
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
