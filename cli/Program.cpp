// zentrova-cli: picks the command named by the first argument.

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "res/HelpTexts.h"
#include "res/UsageTexts.h"

namespace zentrova {
namespace {

// One row of the command table: `run` gives the exit status of the program, and the two summaries
// are the English text and the key of its Japanese counterpart.
struct Command {
  std::string_view name;
  int (*run)(int argc, char* argv[], const Console& console);
  std::string_view summary;
  HelpText japaneseSummary;
};

// The order of the rows is the order in the help text. RunCli compares names exactly, so
// abbreviations are not accepted. "decompress" fills the ten-character name column of PrintUsage;
// a longer name would push its summary out of line.
constexpr Command kCommands[] = {
    {"info", RunInfoCommand, "show the firmware version of an image", HelpText::InfoSummary},
    {"convert", RunConvertCommand, "convert an S-record file into a binary image",
     HelpText::ConvertSummary},
    {"compress", RunCompressCommand, "compress a converted image into Inter.img",
     HelpText::CompressSummary},
    {"decompress", RunDecompressCommand, "decode a compressed image back into the converted image",
     HelpText::DecompressSummary},
    {"download", RunDownloadCommand, "write a firmware image into a router",
     HelpText::DownloadSummary},
    {"module", RunModuleCommand, "write a user module into the router's special sector",
     HelpText::ModuleSummary},
    {"status", RunStatusCommand, "ask routers how they stand, changing nothing",
     HelpText::StatusSummary},
};

// Ends right after the "Commands:" heading because PrintUsage prints one line per table row
// between this text and kProgramEndUsage.
constexpr char kProgramUsage[] =
    "Usage: zentrova-cli COMMAND [OPTIONS]\n"
    "       zentrova-cli --help | --version\n"
    "\n"
    "Writes firmware images and user modules into Korvane routers, and prepares\n"
    "images, as the Zentrova window does.\n"
    "\n"
    "Commands:\n";

constexpr char kProgramEndUsage[] =
    "\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "\n"
    "'zentrova-cli COMMAND --help' describes each command.\n";

// Writes by length, since a string_view need not end in a null character.
void Print(std::FILE* out, std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); }

void PrintUsage(std::FILE* out) {
  // Read once, so the opening, the summaries and the ending come out in the same language.
  const Language language = CurrentLanguage();
  Print(out, HelpPair(kProgramUsage, HelpText::Program).In(language));
  for (const Command& command : kCommands) {
    const std::string_view summary =
        HelpPair(command.summary, command.japaneseSummary).In(language);
    // The precision keeps printf within each view, and the width of 10 pads on the right: "info"
    // gets six blanks, then the two that separate the columns.
    std::fprintf(out, "  %-10.*s  %.*s\n", static_cast<int>(command.name.size()),
                 command.name.data(), static_cast<int>(summary.size()), summary.data());
  }
  Print(out, HelpPair(kProgramEndUsage, HelpText::ProgramEnd).In(language));
}

// Wrong usage before a command is chosen: one line, exit status 2.
int Wrong(std::FILE* err, const std::string& what) {
  std::fprintf(err, "%s\n", FormatText(UsageText::ProgramLine, {what}).c_str());
  return 2;
}

}  // namespace

// Gives the exit status of the process. The program's own options are recognized only as the first
// argument; anything after a command's name is left to that command.
int RunCli(int argc, char* argv[], const Console& console) {
  if (argc < 2) return Wrong(console.err, FormatText(UsageText::NameACommand));
  const std::string name = argv[1];
  // Tested before the table is searched, so a command named "help" could not be reached.
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(console.out);
    return 0;
  }
  if (name == "--version") {
    std::fputs("zentrova-cli " ZENTROVA_VERSION "\n", console.out);
    return 0;
  }
  for (const Command& command : kCommands) {
    // Shifts the arguments by one, so the command finds its own name in argv[0]: for "zentrova-cli
    // info a.img" it gets argc 2 with "info" and "a.img".
    if (command.name == name) return command.run(argc - 1, argv + 1, console);
  }
  // Only chooses the message, as both cases end with status 2. A lone "-" or an empty argument is
  // reported as an unknown command, not as an option.
  if (name.size() > 1 && name[0] == '-') {
    return Wrong(console.err, FormatText(UsageText::UnknownOption, {name}));
  }
  return Wrong(console.err, FormatText(UsageText::UnknownCommand, {name}));
}

}  // namespace zentrova
