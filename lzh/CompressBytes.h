#pragma once

// In-memory compression: the "-lh5-" stream of a byte sequence (no trailer).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lzh/Encoder.h"

namespace zentrova {

// The stream of `input`; empty for an empty input. std::nullopt when the
// encoder cannot start (memory short, or forced by options.largestBlockBuffer).
std::optional<std::vector<std::uint8_t>> CompressBytes(std::span<const std::uint8_t> input,
                                                       const EncoderOptions& options = {});

}  // namespace zentrova
