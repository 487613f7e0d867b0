#pragma once

// "-" where a command reads a file: the bytes of standard input. A pipe is
// read to its end once, within the same bound as a file of that kind, and
// then read as a file would be.

#include <cstddef>
#include <string>

#include "cli/Console.h"
#include "image/ImageFile.h"
#include "image/SmallFile.h"

namespace zentrova {

inline bool NamesStandardInput(const std::string& name) { return name == "-"; }

// The name messages give a file named on the command line: "-" is
// "standard input" in the operator's language.
std::string InputShownName(const std::string& name);

// The file `name` opened for reading as ImageFile does, or for "-" the bytes
// of the console's input (at most `limit`, else EFBIG) in an anonymous file
// of their own. On failure the file is not open and `error` holds the errno
// (or kErrorNotRegularFile).
ImageFile OpenInput(const std::string& name, const Console& console, std::size_t limit, int& error);

// A small file named on the command line (a hosts file): "-" reads the
// console's input within the same bound.
SmallFile ReadSmallInput(const std::string& name, const Console& console, std::size_t limit);

// A name under which a run's inputs and outputs are compared: "-" is the
// console's input descriptor.
std::string InputIdentityName(const std::string& name, const Console& console);

}  // namespace zentrova
