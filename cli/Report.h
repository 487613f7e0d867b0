#pragma once

// How zentrova-cli reports a failure: the message (the window's box text,
// where there is one), then the cause and, where it helps, a hint, each on a
// line of its own, on standard error.

#include <QStringList>
#include <cstdio>
#include <string>

#include "explain/Explanation.h"
#include "image/ImageFile.h"
#include "transfer/Outcome.h"

namespace zentrova {

// The "  cause: ..." line and, where there is one, the "  hint: ..." line.
QStringList ExplanationLines(const Explanation& explanation);
void PrintExplanation(std::FILE* err, const Explanation& explanation);
// Prints `message` (when not empty) and the explanation of `outcome` on
// `err`; gives the exit status of a failure, 1.
int ReportFailure(std::FILE* err, const std::string& message, const Outcome& outcome);
// Prints the name of a file a command wrote on `out`, unless the file is
// `out` itself (--output /dev/stdout), whose bytes the name would corrupt.
// False when it was not printed.
bool PrintWrittenName(std::FILE* out, const std::string& name, const FileDescriptor& written);

}  // namespace zentrova
