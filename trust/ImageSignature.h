#pragma once

// The signature of an image, read from the signature file a signer writes
// beside it (minisign's format, four lines):
//
//   untrusted comment: <any text>
//   <base64 of 74 bytes: the algorithm (2), the key id (8), the signature (64)>
//   trusted comment: <text>
//   <base64 of 64 bytes: the global signature>
//
// The signature signs the image: its BLAKE2b-512 digest for the algorithm
// "ED" (prehashed, the signer's default), the image itself for "Ed" (the
// legacy form). The global signature, by the same key, signs the 64
// signature bytes followed by the trusted comment's text (without its prefix
// and its line end), so that text can be relied on once it verifies; the
// untrusted comment cannot and is not kept. Read strictly
// (trust/TrustFileRejection.h): exactly these lines, each ending in LF (the
// last one may end with the file).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "trust/PublicKey.h"
#include "trust/SignatureFormat.h"
#include "trust/TrustFileRejection.h"

namespace zentrova {

enum class SignatureAlgorithm {
  Prehashed,  // "ED": Ed25519 over the BLAKE2b-512 digest of the image
  Legacy,     // "Ed": Ed25519 over the image itself
};

struct ImageSignature {
  SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed;
  KeyId keyId;
  std::array<std::uint8_t, signature_format::kSignatureBytes> signature{};
  // The bytes after "trusted comment: " on line 3, as they are: any byte but
  // LF, so a front end escapes what it shows.
  std::string trustedComment;
  std::array<std::uint8_t, signature_format::kSignatureBytes> globalSignature{};

  bool operator==(const ImageSignature&) const = default;
};

// The largest signature file read. The signer writes each comment line
// within about 4 KiB (it refuses longer comments), so its files stay under
// 9 KiB; 64 KiB leaves room for another signer's longer trusted comment and
// is read whole in no time, while a file that is no signature (an image
// named by mistake, noise) is refused after 64 KiB are read.
inline constexpr std::size_t kLargestSignatureFile = 64 * 1024;

// The signature in the text of a signature file, or why the text is none.
std::variant<ImageSignature, TrustFileRejection> ImageSignatureFromText(std::string_view text);

// The signature in the file `path`: a regular file only (a FIFO or a device
// is refused at once, never waited on) of at most kLargestSignatureFile
// bytes.
std::variant<ImageSignature, TrustFileRejection> ReadImageSignatureFile(const std::string& path);

}  // namespace zentrova
