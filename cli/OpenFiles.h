#pragma once

// The open-files limit of the machine and how many routers it lets a fleet
// write into at once: each running transfer holds a socket, and the program
// keeps a few descriptors of its own.

#include <cstdint>

#include "transfer/OpenFilesLimit.h"

namespace zentrova {

// The descriptors open in this process now (a guess of 64 where it cannot
// be counted).
std::uint64_t OpenDescriptors();

// How many of `parallel` transfers fit into `limit` descriptors beside the
// `open` ones (one for each transfer's socket, and a reserve for the program
// and its name lookups); at least 1.
int TransfersWithin(int parallel, std::uint64_t limit, std::uint64_t open);

}  // namespace zentrova
