#pragma once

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

// The value of one hexadecimal digit, or -1 when `c` is none.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace zentrova
