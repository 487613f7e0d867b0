/*
 * Fills numbered placeholders in one pass from left to right, so inserted values are not searched
 * for placeholders.
 */
#include "res/TextFormat.h"

namespace zentrova {

std::string ReplacePlaceholders(std::string_view pattern,
                                std::span<const std::string_view> values) {
  std::string result;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (pattern[i] == '%' && next >= '1' && next <= '9') {
      const auto index = static_cast<std::size_t>(next - '1');
      if (index < values.size()) result.append(values[index]);
      // Skips the digit just used; "%12" is therefore %1 followed by a literal 2.
      ++i;
    } else {
      result.push_back(pattern[i]);
    }
  }
  return result;
}

}  // namespace zentrova
