/*
 * Checks that a new buffer reads as zero over its whole length, holds a pattern up to its last
 * byte and shares no memory with another buffer. The size test runs once for each value in the
 * list at its instantiation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "image/ZeroedBuffer.h"

namespace zentrova {
namespace {

// Sizes below, at and above the point where a buffer asks for huge pages,
// and the two conversion buffers.
class ZeroedBufferSizes : public testing::TestWithParam<std::size_t> {};

TEST_P(ZeroedBufferSizes, StartsZeroedAndKeepsWhatIsWrittenToItsLastByte) {
  const std::size_t size = GetParam();
  ZeroedBuffer buffer(size);
  ASSERT_EQ(buffer.size(), size);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0; }));

  // Writing everything before reading anything back reveals two offsets that share memory, unless
  // they differ by a multiple of 256, where the pattern repeats.
  for (std::size_t i = 0; i < size; ++i) buffer.data()[i] = static_cast<std::uint8_t>(i * 7 + 1);
  for (std::size_t i = 0; i < size; ++i) {
    ASSERT_EQ(buffer.data()[i], static_cast<std::uint8_t>(i * 7 + 1)) << "at " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZeroedBufferSizes,
                         testing::Values(std::size_t{1}, std::size_t{4096}, std::size_t{0x100000},
                                         std::size_t{0x100001}, std::size_t{0x1F0000},
                                         std::size_t{0x200000}, std::size_t{0x300001}));

TEST(ZeroedBuffer, TwoBuffersAreApart) {
  ZeroedBuffer first(0x1F0000);
  ZeroedBuffer second(0x1F0000);
  // The second buffer exists before this fill, so shared memory would show up in it as 0xA5.
  std::fill(first.begin(), first.end(), std::uint8_t{0xA5});
  EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace zentrova
