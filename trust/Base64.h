#pragma once

// Base64 as the key and signature files write it: the standard alphabet
// (A-Z a-z 0-9 + /), padded with '=' to a multiple of 4 characters. Only the
// one text that encodes its bytes is read: no blanks, no line breaks, no
// padding before the end, no bits set past the last byte. Standard library
// only.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zentrova {

// The bytes `text` encodes, or nothing when it is not such text.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

}  // namespace zentrova
