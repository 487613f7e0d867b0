#pragma once

// The commands of zentrova-cli. Each takes the arguments from the command name
// on (argv[0] is "info", "convert", ...) and the streams to use, and returns
// the exit status: 0 success, 1 failure, 2 wrong usage.

#include "cli/Console.h"

namespace zentrova {

// The whole program: argv[0] is the program's name, argv[1] the command.
int RunCli(int argc, char* argv[], const Console& console);

int RunInfoCommand(int argc, char* argv[], const Console& console);
int RunConvertCommand(int argc, char* argv[], const Console& console);
int RunCompressCommand(int argc, char* argv[], const Console& console);
int RunDecompressCommand(int argc, char* argv[], const Console& console);
int RunDownloadCommand(int argc, char* argv[], const Console& console);
int RunModuleCommand(int argc, char* argv[], const Console& console);

}  // namespace zentrova
