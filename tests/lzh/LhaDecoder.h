#pragma once

// The independent control: libarchive's LHA reader decodes our streams. A
// stream is wrapped in a one-member LHA archive (level-0 or level-1 header,
// method "-lh5-", CRC-16 of the original data) built here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zentrova::test {

enum class LhaHeaderLevel { kLevel0, kLevel1 };

std::vector<std::uint8_t> WrapInLhaArchive(std::span<const std::uint8_t> stream,
                                           std::span<const std::uint8_t> original,
                                           LhaHeaderLevel level = LhaHeaderLevel::kLevel0);

// The member's data as libarchive decodes it, or the reader's error text.
struct LhaDecodeResult {
  std::optional<std::vector<std::uint8_t>> data;
  std::string error;
};
LhaDecodeResult DecodeWithLibarchive(std::span<const std::uint8_t> archive);

}  // namespace zentrova::test
