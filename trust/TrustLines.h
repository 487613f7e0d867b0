#pragma once

// The lines of a key or signature file, read from the top: each ends in LF,
// the last one may also end with the text. What the two readers share.
// Standard library only.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "trust/SignatureFormat.h"
#include "trust/TrustFileRejection.h"

namespace zentrova {

class TrustLines {
 public:
  explicit TrustLines(std::string_view text) : m_rest(text) {}

  // The next line without its LF; MissingLine when the text has ended,
  // CarriageReturn when the line ends in CR.
  std::variant<std::string_view, TrustFileRejection> Next();
  // The line after `prefix`, which it must start with; `fault` otherwise.
  std::variant<std::string_view, TrustFileRejection> NextAfter(std::string_view prefix,
                                                               TrustFileFault fault);
  // The bytes of the next line, which must be base64 (NotBase64 otherwise).
  std::variant<std::vector<std::uint8_t>, TrustFileRejection> NextBase64();
  // ExtraData when anything follows the lines read.
  std::optional<TrustFileRejection> End() const;

  // `fault` at the line Next() gave last.
  TrustFileRejection Rejection(TrustFileFault fault) const { return {fault, m_line, 0}; }

 private:
  std::string_view m_rest;
  int m_line = 0;
};

// The algorithm bytes at the start of line 2 (at least that long).
inline std::string_view AlgorithmOf(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), signature_format::kAlgorithmBytes};
}

// What line 2 of a key or signature file holds, told by its size: the
// fault to give when a file of the other kind was due.
std::optional<TrustFileFault> OtherKindBySize(std::size_t size);

}  // namespace zentrova
