#pragma once

// The commands of zentrova-cli. Each takes the arguments from the command name
// on (argv[0] is "info", "convert", ...) and the streams to use, and returns
// the exit status: 0 success, 1 failure, 2 wrong usage.

#include <string_view>
#include <vector>

#include "cli/Console.h"
#include "cli/OptionTable.h"
#include "res/Language.h"

namespace zentrova {

// The whole program: argv[0] is the program's name, argv[1] the command.
int RunCli(int argc, char* argv[], const Console& console);

int RunInfoCommand(int argc, char* argv[], const Console& console);
int RunConvertCommand(int argc, char* argv[], const Console& console);
int RunCompressCommand(int argc, char* argv[], const Console& console);
int RunDecompressCommand(int argc, char* argv[], const Console& console);
int RunDownloadCommand(int argc, char* argv[], const Console& console);
int RunModuleCommand(int argc, char* argv[], const Console& console);
int RunStatusCommand(int argc, char* argv[], const Console& console);

// What a command's usage text and the shell's completion must agree with:
// the options of its table.
struct CommandDescription {
  std::string_view name;
  TextPair usage;               // in both languages
  std::string_view positional;  // the name the usage gives the positional argument
  std::vector<OptionInfo> options;
};
CommandDescription DescribeInfoCommand();
CommandDescription DescribeConvertCommand();
CommandDescription DescribeCompressCommand();
CommandDescription DescribeDecompressCommand();
CommandDescription DescribeDownloadCommand();
CommandDescription DescribeModuleCommand();
CommandDescription DescribeStatusCommand();

}  // namespace zentrova
