#pragma once

// The layout of the files a signer hands out with a signed image, in the
// minisign format: a public key file of two lines and a signature file of
// four, each with a comment line and base64 lines of fixed size. One home
// for these facts; the readers and the checks use them. Standard library
// only.

#include <cstddef>
#include <string_view>

namespace zentrova::signature_format {

// The fields.
inline constexpr std::size_t kAlgorithmBytes = 2;
inline constexpr std::size_t kKeyIdBytes = 8;
inline constexpr std::size_t kPublicKeyBytes = 32;  // an Ed25519 public key
inline constexpr std::size_t kSignatureBytes = 64;  // an Ed25519 signature
inline constexpr std::size_t kDigestBytes = 64;     // BLAKE2b-512, what a prehashed signature signs

// Line 2 of a public key file: algorithm, key id, key.
inline constexpr std::size_t kPublicKeyLineBytes = kAlgorithmBytes + kKeyIdBytes + kPublicKeyBytes;
// Line 2 of a signature file: algorithm, key id, the signature of the image.
inline constexpr std::size_t kSignatureLineBytes = kAlgorithmBytes + kKeyIdBytes + kSignatureBytes;
// Line 2 of a secret key file: algorithms (signature, key derivation,
// checksum: 2 each), salt (32), two cost limits (8 each), key id (8), secret
// key (64) and checksum (32). Never read; only recognised, to say what it is.
inline constexpr std::size_t kSecretKeyLineBytes = 3 * 2 + 32 + 2 * 8 + kKeyIdBytes + 64 + 32;
// Line 4 of a signature file: the global signature, over the image's
// signature followed by the trusted comment.
inline constexpr std::size_t kGlobalSignatureLineBytes = kSignatureBytes;

static_assert(kPublicKeyLineBytes == 42);
static_assert(kSignatureLineBytes == 74);
static_assert(kSecretKeyLineBytes == 158);
// The three kinds of line 2 are told apart by their size alone.
static_assert(kPublicKeyLineBytes != kSignatureLineBytes &&
              kSecretKeyLineBytes != kSignatureLineBytes &&
              kSecretKeyLineBytes != kPublicKeyLineBytes);

// The algorithm bytes: "Ed" is Ed25519 over the message itself (the only
// algorithm of a key, and a signature's legacy form); "ED" is Ed25519 over
// the message's BLAKE2b-512 digest, the signer's default.
inline constexpr std::string_view kAlgorithmEd25519 = "Ed";
inline constexpr std::string_view kAlgorithmPrehashed = "ED";
static_assert(kAlgorithmEd25519.size() == kAlgorithmBytes &&
              kAlgorithmPrehashed.size() == kAlgorithmBytes);

inline constexpr std::string_view kUntrustedCommentPrefix = "untrusted comment: ";
inline constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";

inline constexpr int kPublicKeyFileLines = 2;
inline constexpr int kSignatureFileLines = 4;

}  // namespace zentrova::signature_format
