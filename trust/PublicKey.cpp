/*
 * Parses the text of a key file into a PublicKey and turns key ids into a number and hex text. The
 * parser takes the lines in file order from one TrustLines and returns the first fault. Text is
 * built on Number, so both follow the same byte order.
 */
#include "trust/PublicKey.h"

#include <algorithm>

#include "image/SmallFile.h"
#include "trust/TrustFile.h"
#include "trust/TrustLines.h"

namespace zentrova {

namespace format = signature_format;

std::uint64_t KeyId::Number() const {
  std::uint64_t number = 0;
  // Goes from the last byte down, so bytes[0] ends up lowest: 01 02 and then zeros give 0x201.
  for (std::size_t i = bytes.size(); i-- > 0;) number = (number << 8) | bytes[i];
  return number;
}

std::string KeyId::Text() const {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text;
  std::uint64_t number = Number();
  // The body runs at least once, so zero gives "0". The lowest digit comes first, hence the
  // insertion at the front: 0x1A puts down A, then 1 before it.
  do {
    text.insert(text.begin(), kDigits[number & 0xF]);
    number >>= 4;
  } while (number != 0);
  return text;
}

std::variant<PublicKey, TrustFileRejection> PublicKeyFromText(std::string_view text) {
  TrustLines lines(text);
  if (const auto comment =
          lines.NextAfter(format::kUntrustedCommentPrefix, TrustFileFault::NoUntrustedComment);
      const auto* rejection = std::get_if<TrustFileRejection>(&comment)) {
    return *rejection;
  }
  const auto decoded = lines.NextBase64();
  if (const auto* rejection = std::get_if<TrustFileRejection>(&decoded)) return *rejection;
  const auto& bytes = std::get<std::vector<std::uint8_t>>(decoded);
  if (bytes.size() != format::kPublicKeyLineBytes) {
    return lines.Rejection(OtherKindBySize(bytes.size()).value_or(TrustFileFault::WrongSize));
  }
  // "ED" is refused too: it is a form of signature, not of key.
  if (AlgorithmOf(bytes) != format::kAlgorithmEd25519) {
    return lines.Rejection(TrustFileFault::UnknownAlgorithm);
  }
  PublicKey key;
  const std::uint8_t* field = bytes.data() + format::kAlgorithmBytes;
  std::copy_n(field, format::kKeyIdBytes, key.keyId.bytes.begin());
  std::copy_n(field + format::kKeyIdBytes, format::kPublicKeyBytes, key.key.begin());
  if (const auto extra = lines.End()) return *extra;
  return key;
}

std::variant<PublicKey, TrustFileRejection> ReadPublicKeyFile(const std::string& path) {
  return ReadTrustFile(path, kLargestKeyFile, PublicKeyFromText);
}

}  // namespace zentrova
