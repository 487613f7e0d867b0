#pragma once

// The open-files limit of this process: every connection to a router holds a
// descriptor, so the programs that hold many at once (a fleet, a simulated
// fleet) raise it first.

#include <cstdint>

namespace zentrova {

// Raises this process's soft limit of open files to its hard limit; gives
// the limit now in force.
std::uint64_t RaiseOpenFilesLimit();

}  // namespace zentrova
