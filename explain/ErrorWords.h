#pragma once

// Why a file operation failed, in the program's own words: for an errno
// value, and for an output that was refused as it stood (image/OutputFile.h).

#include <QString>
#include <string>

#include "res/Language.h"

namespace zentrova {

// Why a file operation failed with the errno value `error` ("no such file or
// folder"); a value without words of its own gives the system's text after
// the program's words ("the system reports: ...").
std::string ErrorNumberText(int error, Language language);

// Why an output could not be written (an OutputFile's Error()): the
// program's own words for an output it refused, or for the errno value.
QString OutputErrorWords(int error, Language language);

}  // namespace zentrova
