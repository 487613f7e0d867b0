/*
 * Decides whether one of the trusted keys signed an image, and computes the digest that decision
 * may need. VerifyImage hashes the image for a prehashed signature and goes on through
 * VerifyImageDigest, while for a legacy one it uses the image bytes directly. Both ways end in
 * Check, which picks keys by id and takes the image test as a callable. The trusted comment
 * reaches the result only when both signatures pass under the same key.
 */
#include "trust/SignatureCheck.h"

#include <sodium.h>

#include <new>
#include <vector>

#include "trust/Sodium.h"

namespace zentrova {

namespace format = signature_format;

// libsodium gets bare pointers and assumes these lengths, so a mismatch could make it read past
// the arrays.
static_assert(crypto_sign_PUBLICKEYBYTES == format::kPublicKeyBytes);
static_assert(crypto_sign_BYTES == format::kSignatureBytes);
static_assert(format::kDigestBytes >= crypto_generichash_BYTES_MIN &&
              format::kDigestBytes <= crypto_generichash_BYTES_MAX);

namespace {

using HashState = crypto_generichash_state;

// The state was made by placement new inside a byte array; std::launder gives a pointer to that
// object rather than to the bytes.
HashState* StateIn(unsigned char* storage) {
  return std::launder(reinterpret_cast<HashState*>(storage));
}

// Whether `key` signed `message` with `signature`.
bool Signs(const PublicKey& key, const std::array<std::uint8_t, format::kSignatureBytes>& signature,
           std::span<const std::uint8_t> message) {
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                     key.key.data()) == 0;
}

// Step 3: the global signature over the image's signature and the trusted
// comment.
bool SignsTrustedComment(const PublicKey& key, const ImageSignature& signature) {
  std::vector<std::uint8_t> message(signature.signature.begin(), signature.signature.end());
  message.insert(message.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  return Signs(key, signature.globalSignature, message);
}

// Steps 1 to 3, with step 2 left to `signsImage` (a key -> Verified,
// ImageSignatureInvalid or LegacyNeedsWholeImage). Every trusted key with
// the signature's key id is tried until one passes.
template <typename SignsImage>
Verification Check(std::span<const PublicKey> trustedKeys, const ImageSignature& signature,
                   SignsImage signsImage) {
  Verification result;
  result.keyId = signature.keyId;
  if (!SodiumReady()) {
    result.verdict = Verdict::SodiumUnavailable;
    return result;
  }
  // This verdict stands when no id matches, as with an empty key list.
  result.verdict = Verdict::KeyNotTrusted;
  for (const PublicKey& key : trustedKeys) {
    if (key.keyId != signature.keyId) continue;
    result.verdict = signsImage(key);
    // An id is only an 8-byte label, so two keys may share one. A failure therefore moves on to
    // the next match, and if none passes, the verdict of the last match tried stands.
    if (result.verdict != Verdict::Verified) continue;
    if (!SignsTrustedComment(key, signature)) {
      result.verdict = Verdict::TrustedCommentInvalid;
      continue;
    }
    result.trustedComment = signature.trustedComment;
    break;
  }
  return result;
}

Verdict ImageVerdict(bool signs) {
  return signs ? Verdict::Verified : Verdict::ImageSignatureInvalid;
}

}  // namespace

ImageHasher::ImageHasher() {
  // The opaque state holds libsodium's.
  static_assert(sizeof(HashState) <= kStateBytes && alignof(HashState) <= kStateAlignment);
  SodiumReady();  // chooses the fastest code for this processor
  HashState* state = new (m_state.data()) HashState;
  // No key is passed, so this is the plain, unkeyed digest. The length set here must equal the one
  // Finish asks for.
  crypto_generichash_init(state, nullptr, 0, format::kDigestBytes);
}

void ImageHasher::Update(std::span<const std::uint8_t> piece) {
  crypto_generichash_update(StateIn(m_state.data()), piece.data(), piece.size());
}

ImageDigest ImageHasher::Finish() {
  ImageDigest digest{};
  crypto_generichash_final(StateIn(m_state.data()), digest.data(), digest.size());
  return digest;
}

Verification VerifyImage(std::span<const PublicKey> trustedKeys, const ImageSignature& signature,
                         std::span<const std::uint8_t> image) {
  if (signature.algorithm == SignatureAlgorithm::Prehashed) {
    ImageHasher hasher;
    hasher.Update(image);
    return VerifyImageDigest(trustedKeys, signature, hasher.Finish());
  }
  return Check(trustedKeys, signature, [&](const PublicKey& key) {
    return ImageVerdict(Signs(key, signature.signature, image));
  });
}

Verification VerifyImageDigest(std::span<const PublicKey> trustedKeys,
                               const ImageSignature& signature, const ImageDigest& digest) {
  return Check(trustedKeys, signature, [&](const PublicKey& key) {
    // Tested only for a key whose id matches, so a legacy signature by an unknown key still gives
    // KeyNotTrusted.
    if (signature.algorithm == SignatureAlgorithm::Legacy) return Verdict::LegacyNeedsWholeImage;
    return ImageVerdict(Signs(key, signature.signature, digest));
  });
}

}  // namespace zentrova
