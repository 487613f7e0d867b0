#pragma once

// Builds S-record lines with correct checksums, for tests and benchmarks.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zentrova::test {

// An S1, S2 or S3 line (no line end) holding `data` at `address`.
inline std::string DataRecordLine(int type, std::uint32_t address,
                                  const std::vector<std::uint8_t>& data) {
  const int addressBytes = type + 1;
  const auto byteCount =
      static_cast<unsigned>(addressBytes + 1) + static_cast<unsigned>(data.size());
  unsigned sum = byteCount;
  char hex[16];
  std::snprintf(hex, sizeof hex, "S%d%02X", type, byteCount);
  std::string line = hex;
  for (int i = addressBytes - 1; i >= 0; --i) {
    const unsigned byte = (address >> (8 * i)) & 0xFFu;
    sum += byte;
    std::snprintf(hex, sizeof hex, "%02X", byte);
    line += hex;
  }
  for (const std::uint8_t byte : data) {
    sum += byte;
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(byte));
    line += hex;
  }
  std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFFu);
  return line + hex;
}

// `count` bytes counting up from `first`.
inline std::vector<std::uint8_t> Ramp(std::uint8_t first, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

}  // namespace zentrova::test
