/*
 * Makes the byte sequences the compressor tests feed in. The generated ones depend only on their
 * arguments, since std::mt19937 yields the same numbers for a given seed on every platform, while
 * OwnExecutable depends on the binary that is running.
 */
#include "TestData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "lzh/CompressBytes.h"

namespace zentrova::test {

Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

Bytes Text(std::size_t size) {
  static const char* const kWords[] = {
      "the",   "router",     "image",  "flash", "sector", "download", "writes", "a",  "of",
      "block", "compressed", "window", "and",   "reply",  "frame",    "to",     "is", "Korvane"};
  // The seed is fixed, so a shorter text is the beginning of a longer one.
  std::mt19937 generator(7);
  std::string text;
  while (text.size() < size) {
    text += kWords[generator() % std::size(kWords)];
    text += generator() % 11 == 0 ? ".\n" : " ";
  }
  text.resize(size);
  return FromText(text);
}

Bytes OwnExecutable() {
  std::ifstream file("/proc/self/exe", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Bytes Repeat(const Bytes& pattern, std::size_t size) {
  Bytes bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    // The last copy is cut to fit: a pattern of 5 bytes and a size of 12 gives pieces of 5, 5 and
    // 2.
    bytes.insert(bytes.end(), pattern.begin(),
                 pattern.begin() +
                     static_cast<std::ptrdiff_t>(std::min(pattern.size(), size - bytes.size())));
  }
  return bytes;
}

Bytes Compress(std::span<const std::uint8_t> input) {
  auto stream = CompressBytes(input);
  EXPECT_TRUE(stream.has_value()) << "the encoder did not start";
  // EXPECT_TRUE lets the test go on, so a failed start still needs a value to return.
  return stream.value_or(Bytes{});
}

}  // namespace zentrova::test
