#pragma once

// Inputs for the compressor tests, generated or read at test time.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentrova::test {

using Bytes = std::vector<std::uint8_t>;

Bytes FromText(std::string_view text);
Bytes RandomBytes(std::size_t size, std::uint32_t seed);
// English-like text: words from a small vocabulary with punctuation.
Bytes Text(std::size_t size);
// The running test program's own bytes.
Bytes OwnExecutable();
// `pattern` repeated until `size` bytes.
Bytes Repeat(const Bytes& pattern, std::size_t size);

// Compresses with CompressBytes and fails the test when the encoder cannot start.
Bytes Compress(std::span<const std::uint8_t> input);

}  // namespace zentrova::test
