#pragma once

// Splitting a fuzz input into a base address and the S-record text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "explain/RejectionWords.h"

namespace zentrova::fuzz {

struct BaseAndText {
  std::uint32_t base;
  std::string_view text;  // the rest of the input, exactly as long as it is
};

// The first four bytes (big-endian) are the base address; fewer give base 0
// and no text.
inline BaseAndText SplitBase(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return {0, {}};
  const std::uint32_t base = std::uint32_t{data[0]} << 24 | std::uint32_t{data[1]} << 16 |
                             std::uint32_t{data[2]} << 8 | data[3];
  return {base, {reinterpret_cast<const char*>(data + 4), size - 4}};
}

// S3 records filling 4 KiB from `address` with 0xAA: run before a conversion
// under test, it leaves bytes behind that must not show in the next image.
inline std::string DirtyText(std::uint32_t address) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint32_t offset = 0; offset < 4096; offset += 32) {
    text += "S325";
    const std::uint32_t at = address + offset;
    for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(at >> shift) & 0xF];
    text.append(64, 'A');
    text += "00\n";  // the checksum is never checked
  }
  return text;
}

// Stops the run when an invariant breaks.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

// A conversion of `text` fails exactly when it reports a rejection, and the
// rejection points into the text and has words in both languages.
inline void RequireReport(bool converted, const std::optional<LineRejection>& rejection,
                          std::string_view text) {
  Require(converted != rejection.has_value());
  if (!rejection) return;
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  if (rejection->reason == RejectReason::NoDataRecord) {
    Require(rejection->lineNumber == 0 && rejection->column == 0);
  } else {
    Require(rejection->lineNumber >= 1 && rejection->lineNumber <= lines);
    Require(rejection->column >= 1 && rejection->column <= text.size() + 1);
  }
  Require(rejection->recordType >= -1 && rejection->recordType <= 9);
  Require(!RejectionText(*rejection, Language::English).empty());
  Require(!RejectionText(*rejection, Language::Japanese).empty());
}

}  // namespace zentrova::fuzz
