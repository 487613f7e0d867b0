/*
 * Folds hexadecimal digits into a number by table look-up: "1F" gives 1, then 1 * 16 + 15 = 31.
 */
#include "image/HexToUInt.h"

namespace zentrova {

std::uint32_t HexToUInt(std::string_view text) {
  std::uint32_t value = 0;
  for (const char c : text) {
    const std::uint8_t digit = kHexDigitValues[static_cast<unsigned char>(c)];
    if (digit == kNotHexDigit) break;
    value = value * 16u + digit;
  }
  return value;
}

}  // namespace zentrova
