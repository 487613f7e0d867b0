#include "cli/OpenFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zentrova {

namespace {

// A transfer holds one socket at a time: the one it drops is closed before
// the next is made.
constexpr std::uint64_t kDescriptorsPerTransfer = 1;
// Streams, settings, libraries and timers, and the name lookups Qt runs at
// once (at most 20, each with a socket of its own).
constexpr std::uint64_t kReserve = 32 + 20;

}  // namespace

std::uint64_t OpenDescriptors() {
  std::error_code error;
  std::uint64_t count = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return error || count == 0 ? 64 : count;
}

int TransfersWithin(int parallel, std::uint64_t limit, std::uint64_t open) {
  const std::uint64_t spare = limit > open + kReserve ? limit - open - kReserve : 0;
  const std::uint64_t fitting = std::max<std::uint64_t>(spare / kDescriptorsPerTransfer, 1);
  return static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(parallel), fitting));
}

}  // namespace zentrova
