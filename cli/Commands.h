#pragma once

// Entry points of zentrova-cli's commands. Each gets the arguments after the
// command name (argv[0] is the command name) and returns the exit status.

namespace zentrova {

// compress SOURCE [--output FILE] [--verbose]
int RunCompressCommand(int argc, char* argv[]);

}  // namespace zentrova
