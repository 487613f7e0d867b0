#pragma once

// The commands of zentrova-cli. Each takes the arguments from the command name
// on (argv[0] is "info", "convert", ...) and returns the exit status:
// 0 success, 1 failure, 2 wrong usage.

namespace zentrova {

int RunInfoCommand(int argc, char* argv[]);
int RunConvertCommand(int argc, char* argv[]);
int RunCompressCommand(int argc, char* argv[]);
int RunDecompressCommand(int argc, char* argv[]);
int RunDownloadCommand(int argc, char* argv[]);
int RunModuleCommand(int argc, char* argv[]);

}  // namespace zentrova
