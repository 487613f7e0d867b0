#include "image/HexToUInt.h"

namespace zentrova {

std::uint32_t HexToUInt(std::string_view text) {
  std::uint32_t value = 0;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) break;
    value = value * 16u + static_cast<std::uint32_t>(digit);
  }
  return value;
}

}  // namespace zentrova
