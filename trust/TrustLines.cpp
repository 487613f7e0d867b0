/*
 * Hands out a text line by line and counts as it goes. Next alone moves the unread rest and the
 * line number, and the other readers go through it, so a rejection names the line just taken. A
 * refused line counts as taken too.
 */
#include "trust/TrustLines.h"

#include "trust/Base64.h"
#include "trust/SignatureFormat.h"

namespace zentrova {

std::variant<std::string_view, TrustFileRejection> TrustLines::Next() {
  ++m_line;
  if (m_rest.empty()) return Rejection(TrustFileFault::MissingLine);
  const std::size_t end = m_rest.find('\n');
  const std::string_view line = m_rest.substr(0, end);
  m_rest.remove_prefix(end == std::string_view::npos ? m_rest.size() : end + 1);
  if (!line.empty() && line.back() == '\r') return Rejection(TrustFileFault::CarriageReturn);
  return line;
}

std::variant<std::string_view, TrustFileRejection> TrustLines::NextAfter(std::string_view prefix,
                                                                         TrustFileFault fault) {
  auto line = Next();
  if (auto* text = std::get_if<std::string_view>(&line)) {
    if (!text->starts_with(prefix)) return Rejection(fault);
    text->remove_prefix(prefix.size());
  }
  return line;
}

std::variant<std::vector<std::uint8_t>, TrustFileRejection> TrustLines::NextBase64() {
  const auto line = Next();
  if (const auto* rejection = std::get_if<TrustFileRejection>(&line)) return *rejection;
  // An empty line decodes to zero bytes and passes here; the callers' size checks refuse it.
  auto bytes = DecodeBase64(std::get<std::string_view>(line));
  if (!bytes) return Rejection(TrustFileFault::NotBase64);
  return std::move(*bytes);
}

std::optional<TrustFileRejection> TrustLines::End() const {
  if (m_rest.empty()) return std::nullopt;
  // End takes no line, so the surplus starts one past the last line read.
  return TrustFileRejection{TrustFileFault::ExtraData, m_line + 1, 0};
}

std::optional<TrustFileFault> OtherKindBySize(std::size_t size) {
  switch (size) {
    case signature_format::kPublicKeyLineBytes:
      return TrustFileFault::IsPublicKey;
    case signature_format::kSignatureLineBytes:
      return TrustFileFault::IsSignature;
    case signature_format::kSecretKeyLineBytes:
      return TrustFileFault::IsSecretKey;
    default:
      return std::nullopt;
  }
}

}  // namespace zentrova
