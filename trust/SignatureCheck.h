#pragma once

// Whether an image is signed by a key the operator trusts. Three checks, in
// this order, and the first that fails decides:
//   1. the signature's key id is that of a trusted key;
//   2. that key's Ed25519 signature verifies over the image (prehashed: over
//      its BLAKE2b-512 digest; legacy: over the image itself);
//   3. the same key's global signature verifies over the signature followed
//      by the trusted comment, which can be relied on only then.
//
// A prehashed signature is checked against the image's digest, which
// ImageHasher takes a piece at a time: an image held in a file is never
// read whole into memory. A legacy signature signs the image itself, and
// Ed25519 over a message cannot be computed a piece at a time (libsodium has
// no streaming form of it): it needs the whole image in memory, so a digest
// is not enough for it (Verdict::LegacyNeedsWholeImage).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "trust/ImageSignature.h"
#include "trust/PublicKey.h"
#include "trust/SignatureFormat.h"

namespace zentrova {

enum class Verdict {
  Verified,               // signed by the trusted key `keyId`; `trustedComment` is what it signed
  SodiumUnavailable,      // libsodium could not be started: nothing was checked
  KeyNotTrusted,          // the signature's key `keyId` is none of the trusted keys
  LegacyNeedsWholeImage,  // a legacy signature (by the trusted key `keyId`) was given a digest
                          // to check: it signs the image itself
  ImageSignatureInvalid,  // the trusted key `keyId` did not sign these bytes: the image, or the
                          // signature, is not what was signed
  TrustedCommentInvalid,  // the image is signed by `keyId`, but the trusted comment or the
                          // global signature is not what the key signed
};

struct Verification {
  Verdict verdict = Verdict::SodiumUnavailable;
  KeyId keyId;                 // the key the signature names, whatever the verdict
  std::string trustedComment;  // Verified: the trusted comment; empty otherwise

  bool Ok() const { return verdict == Verdict::Verified; }
};

// The BLAKE2b-512 digest of an image, which a prehashed signature signs.
using ImageDigest = std::array<std::uint8_t, signature_format::kDigestBytes>;

// Takes an image's digest a piece at a time, in order.
class ImageHasher {
 public:
  ImageHasher();
  void Update(std::span<const std::uint8_t> piece);
  // The digest of every piece given. Once: the hasher is spent after it.
  ImageDigest Finish();

 private:
  // libsodium's BLAKE2b state, kept opaque so that users of this header do
  // not include libsodium's (its size and alignment are checked where it is
  // used).
  static constexpr std::size_t kStateBytes = 384;
  static constexpr std::size_t kStateAlignment = 64;
  alignas(kStateAlignment) std::array<unsigned char, kStateBytes> m_state{};
};

// Checks `signature` over the whole `image` against the `trustedKeys`.
Verification VerifyImage(std::span<const PublicKey> trustedKeys, const ImageSignature& signature,
                         std::span<const std::uint8_t> image);

// Checks a prehashed `signature` over the image whose ImageHasher digest is
// `digest`; a legacy one gives LegacyNeedsWholeImage once its key is found
// trusted.
Verification VerifyImageDigest(std::span<const PublicKey> trustedKeys,
                               const ImageSignature& signature, const ImageDigest& digest);

}  // namespace zentrova
