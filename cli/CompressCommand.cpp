// zentrova-cli compress SOURCE [--output FILE] [--verbose]
//
// Writes exactly the file the Download command would send for SOURCE: its
// "-lh5-" stream followed by the trailer, by default as "Inter.img" in the
// working directory. Exit status: 0 written, 1 failed, 2 wrong usage.

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/CommandArguments.h"
#include "cli/Commands.h"
#include "cli/OptionTable.h"
#include "cli/Report.h"
#include "commands/StepOutcomes.h"
#include "lzh/CompressImage.h"
#include "res/CliTexts.h"
#include "res/HelpTexts.h"
#include "res/Texts.h"

namespace zentrova {

namespace {

constexpr char kCompressUsage[] =
    "Usage: zentrova-cli compress SOURCE [--output FILE] [-v|--verbose]\n"
    "\n"
    "Compresses a converted image into the file the Download command sends with\n"
    "compression on: the \"-lh5-\" stream followed by the trailer \"VUXO\".\n"
    "\n"
    "  --output FILE  where it goes (default Inter.img in the working directory;\n"
    "                 - for standard output)\n"
    "  -v, --verbose  show the encoder's memory line and progress on standard error\n";

struct CompressOptions {
  std::optional<std::string> output;
  bool verbose = false;
};

std::span<const OptionRow<CompressOptions>> CompressOptionTable() {
  static const std::vector<OptionRow<CompressOptions>> rows{
      {"--output", &CompressOptions::output, Completion::File},
      {.name = "--verbose", .target = &CompressOptions::verbose, .shortName = "-v"},
  };
  return rows;
}

}  // namespace

int RunCompressCommand(int argc, char* argv[], const Console& console) {
  CommandArguments args(console, "compress", HelpPair(kCompressUsage, HelpText::Compress), "SOURCE",
                        CommandArguments::Count::ExactlyOne);
  DeclareOptions(args, CompressOptionTable());
  if (const std::optional<int> status = args.Parse(argc, argv)) return *status;
  const CompressOptions options = ReadOptions(args, CompressOptionTable());
  const bool verbose = options.verbose;
  const std::string output = OutputNamed(options.output.value_or(kCompressedImageName), console);
  const std::string& source = args.Positionals().front();
  // The memory line and the progress dots go to standard error, so that
  // standard output stays free for the log lines of other commands.
  FileOutStream diagnostics(console.err);
  const CompressResult result = CompressImage(source, output, verbose ? &diagnostics : nullptr);
  if (verbose) diagnostics << '\n' << std::flush;
  if (result) return 0;
  const Outcome outcome = CompressionOutcome(result, source, output);
  const QString otherwise =
      QString::fromStdString(FormatText(CliText::CannotCompress, {source, output}));
  return ReportFailure(console.err, StepMessage(outcome, otherwise).toStdString(), outcome);
}

CommandDescription DescribeCompressCommand() {
  return {"compress", HelpPair(kCompressUsage, HelpText::Compress), "SOURCE",
          DescribeOptions(CompressOptionTable())};
}

}  // namespace zentrova
