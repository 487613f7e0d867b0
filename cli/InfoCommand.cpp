// zentrova-cli info IMAGE: the firmware version an image carries.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandArguments.h"
#include "cli/Commands.h"
#include "cli/CompressedFile.h"
#include "image/ImageHeader.h"
#include "res/Texts.h"

namespace zentrova {
namespace {

constexpr char kInfoUsage[] =
    "Usage: zentrova-cli info IMAGE\n"
    "\n"
    "Prints the firmware version in the header of a binary image (the text the\n"
    "Download command shows). For a compressed image (\"-lh5-\" stream and\n"
    "trailer, as Inter.img) it decodes the image, prints the version of the\n"
    "decoded header and a second line with both sizes. Exits 1 with \"Error in\n"
    "file format\" when the image lacks the tag \"REV-\" at offset 8, or when it\n"
    "cannot be opened.\n";

}  // namespace

int RunInfoCommand(int argc, char* argv[]) {
  CommandArguments args("info", kInfoUsage, "IMAGE", CommandArguments::Count::ExactlyOne);
  if (const std::optional<int> status = args.Parse(argc, argv)) return *status;
  const std::string& path = args.Positionals().front();
  ImageFile file(path, FileShare::Shared);
  ImageHeader header;
  if (!file.IsOpen() || !header.ReadImageHeader(file)) {
    PrintOpenError(path, file.IsOpen() ? header.ReadError() : file.Error());
    return 1;
  }
  if (!header.HasImageTag()) {
    // Not a plain image: perhaps a compressed one, whose header is inside.
    const std::optional<DecodedFile> decoded = DecodeCompressedFile(file);
    if (decoded) header.ReadImageHeader(decoded->bytes);
    if (!decoded || !header.HasImageTag()) {
      std::fprintf(stderr, "%s\n", LoadString(IDS_FILE_FORMAT_ERROR).c_str());
      return 1;
    }
    std::printf("%s\nCompressed (-lh5-): %llu bytes, %zu bytes decoded\n",
                header.FormatVersionText().c_str(),
                static_cast<unsigned long long>(file.Size()), decoded->bytes.size());
    return 0;
  }
  std::printf("%s\n", header.FormatVersionText().c_str());
  return 0;
}

}  // namespace zentrova
