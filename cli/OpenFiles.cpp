#include "cli/OpenFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zentrova {

namespace {

constexpr std::uint64_t kDescriptorsPerTransfer = 2;
constexpr std::uint64_t kReserve = 32;  // streams, settings, libraries, timers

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
