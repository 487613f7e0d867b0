// zentrova-cli decompress FILE [--output FILE]: a compressed image back into
// the converted image it was made from.

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/CommandArguments.h"
#include "cli/Commands.h"
#include "cli/CompressedFile.h"
#include "cli/OptionTable.h"
#include "cli/Report.h"
#include "cli/StandardInput.h"
#include "explain/FileNames.h"
#include "image/OutputFile.h"
#include "res/CliTexts.h"
#include "res/HelpTexts.h"
#include "res/Texts.h"

namespace zentrova {
namespace {

// Decodes one compressed file into memory and writes the result under the name given or derived
// from the source. The order of the steps matters: the source is opened first, the output name is
// then compared with that open file, and the output is set up after decoding has succeeded, so a
// refused input leaves an existing output alone. Parsing, reading the options and describing the
// command share one option table, which keeps the three in step.
constexpr char kDecompressUsage[] =
    "Usage: zentrova-cli decompress FILE [--output OUTPUT]\n"
    "\n"
    "Decodes a compressed image (the \"-lh5-\" stream followed by the trailer\n"
    "\"VUXO\", as Inter.img) back into the image it was made from. The trailer is\n"
    "checked and stripped; a damaged stream is refused with the reason. FILE -\n"
    "reads standard input (and writes standard output unless --output says).\n"
    "\n"
    "  --output OUTPUT  where the image goes (default: FILE with \".decoded.img\"\n"
    "                   in place of \".img\"; - for standard output)\n";

struct DecompressOptions {
  std::optional<std::string> output;
};

// The rows are static because the span does not own them: a local vector would be gone before the
// caller reads it.
std::span<const OptionRow<DecompressOptions>> DecompressOptionTable() {
  static const std::vector<OptionRow<DecompressOptions>> rows{
      {"--output", &DecompressOptions::output, Completion::File},
  };
  return rows;
}

// "Inter.img" -> "Inter.decoded.img"; a name without ".img" gets the suffix.
// What comes from standard input goes to standard output.
std::string DefaultOutput(const std::string& source) {
  if (NamesStandardInput(source)) return "-";
  constexpr std::string_view kImg = ".img";
  std::string stem = source;
  // The name must be longer than the suffix, so a file called just ".img" keeps it and becomes
  // ".img.decoded.img".
  if (stem.size() > kImg.size()) {
    std::string tail = stem.substr(stem.size() - kImg.size());
    // Setting bit 0x20 lowers ASCII letters and leaves the dot unchanged, so "Inter.IMG" loses its
    // suffix as well and gives "Inter.decoded.img".
    for (char& c : tail) c = static_cast<char>(c | 0x20);
    if (tail == kImg) stem.resize(stem.size() - kImg.size());
  }
  return stem + ".decoded.img";
}

}  // namespace

int RunDecompressCommand(int argc, char* argv[], const Console& console) {
  CommandArguments args(console, "decompress", HelpPair(kDecompressUsage, HelpText::Decompress),
                        "FILE", CommandArguments::Count::ExactlyOne);
  DeclareOptions(args, DecompressOptionTable());
  if (const std::optional<int> status = args.Parse(argc, argv)) return *status;
  const std::string& source = args.Positionals().front();
  const std::string output = OutputNamed(
      ReadOptions(args, DecompressOptionTable()).output.value_or(DefaultOutput(source)), console);

  const std::string shown = InputShownName(source);
  int error = 0;
  ImageFile file = OpenInput(source, console, kLargestCompressedFile, error);
  if (!file.IsOpen()) return ReportOpenFailure(console.err, shown, error);
  // The comparison uses the open descriptor, not the spelling of the two names, and has to come
  // before the output is written, while the source is still unread.
  if (NamesSameFile(output, file.Descriptor())) {
    Outcome outcome = MakeOutcome(Ending::OutputIsSource);
    outcome.path = DisplayPath(output);
    return ReportFailure(console.err, FormatText(Notice::OutputIsSource, {output}), outcome);
  }
  Outcome why;
  const std::optional<DecodedFile> decoded = DecodeCompressedFile(file, shown, &why);
  if (!decoded) {
    return ReportFailure(console.err, FormatText(CliText::NotACompressedImage, {shown}), why);
  }
  OutputFile written(output);
  // Commit runs after a successful Write alone; a failure of either ends here, with the error
  // taken from the same object.
  if (!written.Write(decoded->bytes) || !written.Commit()) {
    Outcome outcome = MakeOutcome(Ending::OutputUnwritable);
    outcome.path = DisplayPath(output);
    outcome.error = written.Error();
    return ReportFailure(console.err, FormatText(Notice::CannotWriteFile, {output}), outcome);
  }
  PrintWrittenName(console.out, output, written.TakeDescriptor());
  return 0;
}

CommandDescription DescribeDecompressCommand() {
  return {"decompress", HelpPair(kDecompressUsage, HelpText::Decompress), "FILE",
          DescribeOptions(DecompressOptionTable())};
}

}  // namespace zentrova
