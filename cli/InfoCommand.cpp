// zentrova-cli info IMAGE: the firmware version an image carries.

#include <QString>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandArguments.h"
#include "cli/Commands.h"
#include "cli/CompressedFile.h"
#include "cli/Report.h"
#include "commands/StepOutcomes.h"
#include "image/ImageHeader.h"
#include "image/SRecord.h"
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
    "decoded header and a second line with both sizes. For an S-record file it\n"
    "says so, with its data records and the addresses they fill (convert makes\n"
    "an image of it). Exits 1 with \"Error in file format\" when the image lacks\n"
    "the tag \"REV-\" at offset 8, or when it cannot be opened.\n";

// What an S-record file holds: its data records and the addresses they fill.
struct SRecordSummary {
  std::size_t records = 0;
  std::uint64_t bytes = 0;
  std::uint32_t lowest = 0xFFFFFFFF;
  std::uint64_t end = 0;  // one past the highest address filled
};

// The summary of `file` when every line of it is an S-record (data records
// well formed), or nothing.
std::optional<SRecordSummary> SummariseSRecords(ImageFile& file) {
  constexpr std::size_t kLargestSRecordFile = std::size_t{64} << 20;
  if (!file.Rewind()) return std::nullopt;
  const std::optional<std::vector<std::uint8_t>> bytes = file.ReadAll(kLargestSRecordFile);
  if (!bytes || bytes->empty() || bytes->front() != 'S') return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  SRecordSummary summary;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const RecordType type = ReadRecordType(line);
    if (type.result != kAccepted) return std::nullopt;
    if (!IsDataRecordType(type.type)) continue;
    DataRecord record;
    if (ReadDataRecord(line, type.type, record) != kAccepted) return std::nullopt;
    ++summary.records;
    summary.bytes += record.count;
    summary.lowest = std::min(summary.lowest, record.address);
    summary.end =
        std::max<std::uint64_t>(summary.end, std::uint64_t{record.address} + record.count);
  }
  if (summary.records == 0) return std::nullopt;
  return summary;
}

std::string Hex(std::uint64_t value) { return QString::number(value, 16).toUpper().toStdString(); }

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
    if (!decoded && !compressed) {
      // An S-record file is no image yet: say what it holds.
      if (const std::optional<SRecordSummary> records = SummariseSRecords(file)) {
        std::fprintf(console.out, "%s\n",
                     FormatText(CliText::SRecordInfo,
                                {std::to_string(records->records), std::to_string(records->bytes),
                                 Hex(records->lowest), Hex(records->end - 1)})
                         .c_str());
        return 0;
      }
    }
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
