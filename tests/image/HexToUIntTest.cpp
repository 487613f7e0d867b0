/*
 * Checks that HexToUInt reads hex digits of either case from the left, stops at the first other
 * character, and gives 0 when no digit comes first.
 */
#include <gtest/gtest.h>

#include "image/HexToUInt.h"

namespace zentrova {
namespace {

TEST(HexToUInt, ReadsDigitsUntilTheFirstOtherCharacter) {
  struct Case {
    const char* text;
    std::uint32_t expected;
  };
  // Nine digits keep the low 32 bits, so 123456789 loses its leading 1. "0x10" stops at the x with
  // just the 0 read.
  const Case cases[] = {
      {"1F0000", 0x1F0000},
      {"1f0000", 0x1F0000},
      {"123456789", 0x23456789},
      {"0x10", 0},
      {"", 0},
      {" 1F", 0},
      {"8000z", 0x8000},
      {"FFFFFFFF", 0xFFFFFFFFu},
      {"-1", 0},
      {"aBcD", 0xABCD},
      {"G", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HexToUInt(c.text), c.expected);
  }
}

}  // namespace
}  // namespace zentrova
