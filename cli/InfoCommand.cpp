// zentrova-cli info IMAGE: the firmware version an image carries.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandArguments.h"
#include "cli/Commands.h"
#include "cli/CompressedFile.h"
#include "cli/Report.h"
#include "commands/StepOutcomes.h"
#include "image/ImageHeader.h"
#include "res/CliTexts.h"
#include "res/HelpTexts.h"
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

int RunInfoCommand(int argc, char* argv[], const Console& console) {
  CommandArguments args(console, "info", HelpPair(kInfoUsage, HelpText::Info), "IMAGE",
                        CommandArguments::Count::ExactlyOne);
  if (const std::optional<int> status = args.Parse(argc, argv)) return *status;
  const std::string& path = args.Positionals().front();
  ImageFile file(path, FileShare::Shared);
  ImageHeader header;
  if (!file.IsOpen() || !header.ReadImageHeader(file)) {
    return ReportOpenFailure(console.err, path, file.IsOpen() ? header.ReadError() : file.Error());
  }
  if (!header.HasImageTag()) {
    // Not a plain image: perhaps a compressed one, whose header is inside.
    Outcome why;
    bool compressed = false;
    const std::optional<DecodedFile> decoded = DecodeCompressedFile(file, path, &why, &compressed);
    if (decoded) header.ReadImageHeader(decoded->bytes);
    if (!decoded || !header.HasImageTag()) {
      // A file that ends as a compressed image does is judged by the decoder.
      Outcome outcome = MakeOutcome(Ending::NoImageTag);
      outcome.path = DisplayPath(path);
      return ReportFailure(console.err, LoadString(IDS_FILE_FORMAT_ERROR),
                           !decoded && compressed ? why : outcome);
    }
    std::fprintf(console.out, "%s\n%s\n", header.FormatVersionText().c_str(),
                 FormatText(CliText::CompressedInfo,
                            {std::to_string(file.Size()), std::to_string(decoded->bytes.size())})
                     .c_str());
    return 0;
  }
  std::fprintf(console.out, "%s\n", header.FormatVersionText().c_str());
  return 0;
}

CommandDescription DescribeInfoCommand() {
  return {"info", HelpPair(kInfoUsage, HelpText::Info), "IMAGE", {}};
}

}  // namespace zentrova
