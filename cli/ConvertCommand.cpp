// zentrova-cli convert: the two S-record conversions of the window program.

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/CommandArguments.h"
#include "cli/Commands.h"
#include "cli/OptionTable.h"
#include "cli/Report.h"
#include "commands/StepOutcomes.h"
#include "image/HexToUInt.h"
#include "image/SRecordConverter.h"
#include "res/CliTexts.h"
#include "res/HelpTexts.h"
#include "res/Texts.h"
#include "res/UsageTexts.h"

namespace zentrova {
namespace {

// The options named here must match the rows of ConvertOptionTable; HelpPair joins this text with
// HelpText::Convert, so a change to one usually needs the other.
constexpr char kConvertUsage[] =
    "Usage: zentrova-cli convert --base-address HEX SOURCE [--output FILE]\n"
    "       zentrova-cli convert --module SOURCE [--output FILE]\n"
    "\n"
    "Converts a Motorola S-record file into a binary image, as the window does\n"
    "before a download.\n"
    "\n"
    "  --base-address HEX  firmware: addresses count from HEX (hexadecimal digits,\n"
    "                      no \"0x\"; read like the Base Address dialog: up to 15\n"
    "                      characters, up to the first non-hex character). The image\n"
    "                      runs from HEX to the end of the last data record. Without\n"
    "                      --output it goes beside SOURCE, which must end in \".mot\":\n"
    "                      Dir/FW.MOT gives Dir/fw.img.\n"
    "  --module            user module: absolute addresses; the image runs from the\n"
    "                      lowest address to the highest end, and the lowest address\n"
    "                      is printed. Without --output it goes to inter.img in the\n"
    "                      working directory.\n"
    "  --output FILE       where the image goes (- for standard output).\n"
    "\n"
    "The output appears only when the conversion is complete: a failed conversion\n"
    "leaves an existing output as it was. An output that is SOURCE itself (by any\n"
    "name) is refused. On failure prints \"Could not convert file\" and exits 1.\n";

// The base address stays text until ConvertFirmware reads it. `source` has no row in the option
// table: ParseArguments fills it from the positional argument.
struct ConvertArguments {
  std::optional<std::string> baseAddress;
  bool module = false;
  std::optional<std::string> output;
  std::string source;
};

// The rows are static because the returned span only points at them. Parsing and
// DescribeConvertCommand both use this table, so a new option is added here once.
std::span<const OptionRow<ConvertArguments>> ConvertOptionTable() {
  static const std::vector<OptionRow<ConvertArguments>> rows{
      {"--base-address", &ConvertArguments::baseAddress},
      {"--module", &ConvertArguments::module},
      {"--output", &ConvertArguments::output, Completion::File},
  };
  return rows;
}

// Reads the arguments after "convert"; the exit status when the command
// ends here (after --help or a wrong usage).
std::variant<ConvertArguments, int> ParseArguments(int argc, char* argv[], const Console& console) {
  CommandArguments list(console, "convert", HelpPair(kConvertUsage, HelpText::Convert), "SOURCE",
                        CommandArguments::Count::ExactlyOne);
  DeclareOptions(list, ConvertOptionTable());
  // Must come before the options and the positional argument are read: only when Parse gives no
  // status has Count::ExactlyOne been checked, so that front() below has an element.
  if (const std::optional<int> status = list.Parse(argc, argv)) return *status;
  ConvertArguments args = ReadOptions(list, ConvertOptionTable());
  args.source = list.Positionals().front();
  // Exactly one of --module and --base-address must be given. These checks look at whether the
  // address was given, not at what its text says.
  if (args.module && args.baseAddress) {
    return list.Wrong(FormatText(UsageText::ModuleOrBaseAddress));
  }
  if (!args.module && !args.baseAddress) return list.Wrong(FormatText(UsageText::NameAConversion));
  // The source's name matters only when the output's name is derived from it. With --output any
  // source name passes, and a module has a fixed default name.
  if (!args.module && !args.output && !IsSRecordFirmwareName(args.source)) {
    return list.Wrong(FormatText(UsageText::NotAnSRecordName, {args.source}));
  }
  return args;
}

// The reason the conversion stopped: the program's own stops say what they
// are; everything else is "Could not convert file".
int Fail(std::FILE* err, const SRecordConverter& converter, const std::string& source,
         const std::string& output) {
  // The same outcome serves twice: StepMessage picks the message from it, with the general text as
  // the fallback, and ReportFailure receives it for the cause.
  const Outcome outcome = ConversionOutcome(converter, source, output);
  const QString otherwise = QString::fromUtf8(kCouldNotConvertFile.data(),
                                              static_cast<qsizetype>(kCouldNotConvertFile.size()));
  return ReportFailure(err, StepMessage(outcome, otherwise).toStdString(), outcome);
}

// Relies on ParseArguments: a run without --module has a base address, and without --output its
// source has a name from which ConvertedImagePath can derive the image's.
int ConvertFirmware(const ConvertArguments& args, const Console& console) {
  const std::string output =
      args.output ? OutputNamed(*args.output, console) : ConvertedImagePath(args.source);
  const std::uint32_t base = AddressTextToUInt(*args.baseAddress);
  SRecordConverter converter;
  FileDescriptor written;
  // An empty result means failure; the converter itself then holds the reason, so Fail must get
  // this same object.
  if (converter.ConvertSRecordFile(args.source, output, base, &written).empty()) {
    return Fail(console.err, converter, args.source, output);
  }
  PrintWrittenName(console.out, output, written);
  return 0;
}

// Unlike firmware, a module takes no base address: the converter finds the lowest address itself
// and gives it back for printing.
int ConvertModule(const ConvertArguments& args, const Console& console) {
  const std::string output = args.output ? OutputNamed(*args.output, console) : kModuleImageName;
  SRecordConverter converter;
  FileDescriptor written;
  const std::optional<std::uint32_t> lowAddress =
      converter.ConvertUserModuleFile(args.source, output, &written);
  // Tests whether there is an address, not its value: an image starting at address 0 is a success.
  if (!lowAddress) return Fail(console.err, converter, args.source, output);
  // Upper-case hexadecimal without "0x" or padding: 0x1a000 is printed as "1A000".
  const std::string address = QString::number(*lowAddress, 16).toUpper().toStdString();
  // Beside an image written into standard output, the address goes to standard error.
  const bool named = PrintWrittenName(console.out, output, written);
  std::fprintf(named ? console.out : console.err, "%s\n",
               FormatText(CliText::LowestAddress, {address}).c_str());
  return 0;
}

}  // namespace

// Parses first, then runs one of the two conversions; its result is the exit status.
int RunConvertCommand(int argc, char* argv[], const Console& console) {
  const std::variant<ConvertArguments, int> parsed = ParseArguments(argc, argv, console);
  // The pointer is tested, not the number: after --help the status is 0, and the command must
  // still end here.
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const ConvertArguments& args = std::get<ConvertArguments>(parsed);
  // The flag alone can decide, since ParseArguments has refused both options together and neither.
  return args.module ? ConvertModule(args, console) : ConvertFirmware(args, console);
}

CommandDescription DescribeConvertCommand() {
  return {"convert", HelpPair(kConvertUsage, HelpText::Convert), "SOURCE",
          DescribeOptions(ConvertOptionTable())};
}

}  // namespace zentrova
