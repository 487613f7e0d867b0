#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zentrova {

// The one hexadecimal text routine of the program (S-record fields, base
// addresses). Reads digits 0-9, a-f, A-F from the first character on and stops
// at the first other character or the end. No sign, no "0x" prefix, no blanks:
// "0x10" gives 0, " 1F" gives 0. The value is 32-bit and wraps, so of a longer
// run of digits only the last eight count.
std::uint32_t HexToUInt(std::string_view text);

// Address texts the operator enters (base addresses, the user-module
// address) are read up to their first 15 characters; the rest is ignored.
inline constexpr std::size_t kAddressTextChars = 15;
inline std::uint32_t AddressTextToUInt(std::string_view text) {
  return HexToUInt(text.substr(0, kAddressTextChars));
}

// The value of every byte as a hexadecimal digit (0-9, a-f, A-F), or
// kNotHexDigit. One table look-up a character, with no locale and no branch
// on the character's range: the S-record readers look up every data digit.
inline constexpr std::uint8_t kNotHexDigit = 0xFF;
inline constexpr std::array<std::uint8_t, 256> kHexDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotHexDigit);
  for (std::uint8_t i = 0; i < 10; ++i) values['0' + i] = i;
  for (std::uint8_t i = 0; i < 6; ++i) {
    values['a' + i] = static_cast<std::uint8_t>(10 + i);
    values['A' + i] = static_cast<std::uint8_t>(10 + i);
  }
  return values;
}();

}  // namespace zentrova
