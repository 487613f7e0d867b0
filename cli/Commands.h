#pragma once

// The commands of zentrova-cli. Each takes the whole command line (argv[1]
// is the command's name) and returns the process's exit status.

namespace zentrova {

int RunDownloadCommand(int argc, char* argv[]);
int RunModuleCommand(int argc, char* argv[]);

}  // namespace zentrova
