#include <gtest/gtest.h>

#include "transfer/NumberField.h"

namespace zentrova {
namespace {

// The reading rules beyond what the window's exchange table shows.
TEST(ReadUnsignedField, FollowsTheExchangeRules) {
  struct Case {
    const char* name;
    QString text;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"plus sign", "+7", 7u},
      {"tabs around", "\t+80\t", 80u},
      {"leading zeros", "00", 0u},
      {"zero with a sign is no zero digit", "+0", std::nullopt},
      {"a lone sign", "+", std::nullopt},
      {"sign then blank", "+ 5", std::nullopt},
      {"digits then letters", "12abc", std::nullopt},
      {"zero then letters", "0x10", std::nullopt},
      {"blanks only", "   ", std::nullopt},
      {"largest 32-bit", "4294967295", 4294967295u},
      {"far beyond 32 bits saturates", "99999999999999999999", 4294967295u},
      // Only the first 31 characters are read: the x is the 32nd.
      {"text after 31 characters is not read", "1" + QString(30, u' ') + "x", 1u},
      {"31st character still read", "1" + QString(29, u' ') + "x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadUnsignedField(c.text), c.expected);
  }
}

}  // namespace
}  // namespace zentrova
