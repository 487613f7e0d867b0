// zentrova-cli info IMAGE...: what each file is, and the firmware version an
// image carries.

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandArguments.h"
#include "cli/Commands.h"
#include "cli/CompressedFile.h"
#include "cli/OptionTable.h"
#include "cli/Report.h"
#include "cli/StandardInput.h"
#include "explain/FileNames.h"
#include "image/ImageHeader.h"
#include "image/SRecord.h"
#include "res/CliTexts.h"
#include "res/HelpTexts.h"
#include "res/Texts.h"
#include "res/UsageTexts.h"

namespace zentrova {
namespace {

constexpr char kInfoUsage[] =
    "Usage: zentrova-cli info [--json] IMAGE...\n"
    "\n"
    "Prints the firmware version in the header of a binary image (the text the\n"
    "Download command shows). For a compressed image (\"-lh5-\" stream and\n"
    "trailer, as Inter.img) it decodes the image, prints the version of the\n"
    "decoded header and a second line with both sizes. For an S-record file it\n"
    "says so, with its data records and the addresses they fill (convert makes\n"
    "an image of it). With several files each line starts with its file\n"
    "(FILE: ); - reads an image from standard input. Exits 1 with \"Error in file\n"
    "format\" when an image lacks the tag \"REV-\" at offset 8, or when it cannot\n"
    "be opened (the other files are still told).\n"
    "\n"
    "  --json  one JSON object per file on standard output: \"file\", \"kind\"\n"
    "          (\"image\", \"compressed\", \"s-record\" or \"error\"), \"version\",\n"
    "          the sizes, and for an S-record file its records and address range\n";

struct InfoOptions {
  bool json = false;
};

std::span<const OptionRow<InfoOptions>> InfoOptionTable() {
  static const std::vector<OptionRow<InfoOptions>> rows{
      {"--json", &InfoOptions::json},
  };
  return rows;
}

// The largest file info reads whole: a compressed image, an S-record file or
// an image on standard input.
constexpr std::size_t kLargestInfoFile = std::size_t{64} << 20;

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
  if (!file.Rewind()) return std::nullopt;
  const std::optional<std::vector<std::uint8_t>> bytes = file.ReadAll(kLargestInfoFile);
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

// What one file is.
struct FileInfo {
  enum class Kind { Image, Compressed, SRecords };
  Kind kind = Kind::Image;
  ImageHeader header;           // an image's, or a compressed image's decoded one
  std::uint64_t fileBytes = 0;  // a compressed image's
  std::uint64_t decodedBytes = 0;
  SRecordSummary records;  // an S-record file's
};

// Tells what `path` is, or reports on standard error why it cannot and
// gives nothing.
std::optional<FileInfo> Inspect(const std::string& path, const Console& console) {
  const std::string shown = InputShownName(path);
  int error = 0;
  ImageFile file = OpenInput(path, console, kLargestInfoFile, error);
  FileInfo info;
  if (!file.IsOpen() || !info.header.ReadImageHeader(file)) {
    ReportOpenFailure(console.err, shown, file.IsOpen() ? info.header.ReadError() : error);
    return std::nullopt;
  }
  if (info.header.HasImageTag()) return info;
  // Not a plain image: perhaps a compressed one, whose header is inside.
  Outcome why;
  bool compressed = false;
  const std::optional<DecodedFile> decoded = DecodeCompressedFile(file, shown, &why, &compressed);
  if (decoded) info.header.ReadImageHeader(decoded->bytes);
  if (!decoded && !compressed) {
    // An S-record file is no image yet: say what it holds.
    if (const std::optional<SRecordSummary> records = SummariseSRecords(file)) {
      info.kind = FileInfo::Kind::SRecords;
      info.records = *records;
      return info;
    }
  }
  if (!decoded || !info.header.HasImageTag()) {
    // A file that ends as a compressed image does is judged by the decoder.
    Outcome outcome = MakeOutcome(Ending::NoImageTag);
    outcome.path = DisplayPath(shown);
    ReportFailure(console.err, LoadString(IDS_FILE_FORMAT_ERROR),
                  !decoded && compressed ? why : outcome);
    return std::nullopt;
  }
  info.kind = FileInfo::Kind::Compressed;
  info.fileBytes = file.Size();
  info.decodedBytes = decoded->bytes.size();
  return info;
}

// The lines info prints for a file, each after `prefix`.
std::string TextLines(const FileInfo& info, const std::string& prefix) {
  switch (info.kind) {
    case FileInfo::Kind::Image:
      return prefix + info.header.FormatVersionText() + "\n";
    case FileInfo::Kind::Compressed:
      return prefix + info.header.FormatVersionText() + "\n" + prefix +
             FormatText(CliText::CompressedInfo,
                        {std::to_string(info.fileBytes), std::to_string(info.decodedBytes)}) +
             "\n";
    case FileInfo::Kind::SRecords:
      return prefix +
             FormatText(CliText::SRecordInfo,
                        {std::to_string(info.records.records), std::to_string(info.records.bytes),
                         Hex(info.records.lowest), Hex(info.records.end - 1)}) +
             "\n";
  }
  return {};
}

// The JSON object info prints for a file; `info` is empty when the file
// could not be told.
QJsonObject JsonObject(const std::string& path, const std::optional<FileInfo>& info) {
  QJsonObject object{{"file", RecordedPath(path)}};
  if (!info) {
    object.insert("kind", "error");
    return object;
  }
  switch (info->kind) {
    case FileInfo::Kind::Image:
      object.insert("kind", "image");
      object.insert("version", QString::fromStdString(info->header.VersionNumbers()));
      break;
    case FileInfo::Kind::Compressed:
      object.insert("kind", "compressed");
      object.insert("version", QString::fromStdString(info->header.VersionNumbers()));
      object.insert("bytes", static_cast<qint64>(info->fileBytes));
      object.insert("decodedBytes", static_cast<qint64>(info->decodedBytes));
      break;
    case FileInfo::Kind::SRecords:
      object.insert("kind", "s-record");
      object.insert("records", static_cast<qint64>(info->records.records));
      object.insert("dataBytes", static_cast<qint64>(info->records.bytes));
      object.insert("lowestAddress", QString::fromStdString(Hex(info->records.lowest)));
      object.insert("highestAddress", QString::fromStdString(Hex(info->records.end - 1)));
      break;
  }
  return object;
}

}  // namespace

int RunInfoCommand(int argc, char* argv[], const Console& console) {
  CommandArguments args(console, "info", HelpPair(kInfoUsage, HelpText::Info), "IMAGE",
                        CommandArguments::Count::AtLeastOne);
  DeclareOptions(args, InfoOptionTable());
  if (const std::optional<int> status = args.Parse(argc, argv)) return *status;
  const InfoOptions options = ReadOptions(args, InfoOptionTable());
  const std::vector<std::string>& paths = args.Positionals();
  if (std::count_if(paths.begin(), paths.end(), NamesStandardInput) > 1) {
    return args.Wrong(FormatText(UsageText::StandardInputTwice));
  }
  int status = 0;
  for (const std::string& path : paths) {
    const std::optional<FileInfo> info = Inspect(path, console);
    if (!info) status = 1;
    if (options.json) {
      std::fprintf(
          console.out, "%s\n",
          QJsonDocument(JsonObject(path, info)).toJson(QJsonDocument::Compact).constData());
    } else if (info) {
      const std::string prefix =
          paths.size() > 1 ? ShownName(InputShownName(path)).toStdString() + ": " : std::string();
      std::fputs(TextLines(*info, prefix).c_str(), console.out);
    }
    std::fflush(console.out);
  }
  return status;
}

CommandDescription DescribeInfoCommand() {
  return {"info", HelpPair(kInfoUsage, HelpText::Info), "IMAGE",
          DescribeOptions(InfoOptionTable())};
}

}  // namespace zentrova
