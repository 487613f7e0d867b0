// Reads any bytes as a key file and as a signature file: a value or a
// reason naming a line the text has (or the one after it), never a crash.
// A signature that reads is checked against a fixed key over a fixed image,
// whole and as a digest taken in two pieces, and both roads agree. Nothing
// but the signatures that key really made verifies: whatever the fuzzer
// changes in them (the untrusted comment aside) fails a check.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <variant>

#include "tests/trust/TrustTexts.h"
#include "trust/ImageSignature.h"
#include "trust/PublicKey.h"
#include "trust/SignatureCheck.h"

namespace {

using namespace zentrova;

void Require(bool condition) {
  if (!condition) std::abort();
}

// A reason from text: a line from 1 to one past the file's last line.
void RequireTextRejection(const TrustFileRejection& rejection, int lines) {
  Require(rejection.fault != TrustFileFault::Unreadable &&
          rejection.fault != TrustFileFault::TooLarge);
  Require(rejection.line >= 1 && rejection.line <= lines + 1 && rejection.error == 0);
}

template <typename Value>
Value Sample(const std::variant<Value, TrustFileRejection>& read) {
  Require(std::holds_alternative<Value>(read));
  return std::get<Value>(read);
}

const PublicKey kKey = Sample(PublicKeyFromText(test::kSampleKeyFile));
const ImageSignature kSigned[] = {Sample(ImageSignatureFromText(test::kSamplePrehashedSignature)),
                                  Sample(ImageSignatureFromText(test::kSampleLegacySignature))};
const std::span<const std::uint8_t> kImage(
    reinterpret_cast<const std::uint8_t*>(test::kSampleImage.data()), test::kSampleImage.size());

void CheckKeyFile(std::string_view text) {
  const auto read = PublicKeyFromText(text);
  if (const auto* rejection = std::get_if<TrustFileRejection>(&read)) {
    RequireTextRejection(*rejection, 2);
    return;
  }
  const std::string id = std::get<PublicKey>(read).keyId.Text();
  Require(!id.empty() && id.size() <= 16 && (id == "0" || id.front() != '0'));
  Require(text.starts_with("untrusted comment: "));
}

void CheckSignatureFile(std::string_view text) {
  const auto read = ImageSignatureFromText(text);
  if (const auto* rejection = std::get_if<TrustFileRejection>(&read)) {
    RequireTextRejection(*rejection, 4);
    return;
  }
  const ImageSignature& signature = std::get<ImageSignature>(read);
  // Line 3, between the LF of line 2 and its own.
  Require(text.find("\ntrusted comment: " + signature.trustedComment + "\n") !=
          std::string_view::npos);

  const PublicKey trusted[] = {kKey};
  const Verification whole = VerifyImage(trusted, signature, kImage);
  ImageHasher hasher;
  const std::size_t half = kImage.size() / 2;
  hasher.Update(kImage.first(half));
  hasher.Update(kImage.subspan(half));
  const Verification digest = VerifyImageDigest(trusted, signature, hasher.Finish());

  Require(whole.keyId == signature.keyId && digest.keyId == signature.keyId);
  Require(whole.verdict != Verdict::LegacyNeedsWholeImage);
  if (signature.algorithm == SignatureAlgorithm::Prehashed ||
      whole.verdict == Verdict::KeyNotTrusted) {
    Require(digest.verdict == whole.verdict);
  } else {
    Require(digest.verdict == Verdict::LegacyNeedsWholeImage);
  }
  if (whole.Ok()) {
    Require(std::find(std::begin(kSigned), std::end(kSigned), signature) != std::end(kSigned));
    Require(whole.trustedComment == signature.trustedComment);
  } else {
    Require(whole.trustedComment.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckKeyFile(text);
  CheckSignatureFile(text);
  return 0;
}
