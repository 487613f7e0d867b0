/*
 * Turns the text of a signature file into an ImageSignature, or into the first rejection met. One
 * TrustLines cursor is passed through all the steps, so they must run in the order of the file's
 * lines. Each step returns early on a fault, and the half-filled signature is then dropped. Only
 * the layout is judged here: nothing is verified, so a parsed signature says nothing yet about the
 * image.
 */
#include "trust/ImageSignature.h"

#include <algorithm>
#include <vector>

#include "trust/TrustFile.h"
#include "trust/TrustLines.h"

namespace zentrova {

namespace format = signature_format;

namespace {

using Decoded = std::variant<std::vector<std::uint8_t>, TrustFileRejection>;

// Line 2: the algorithm, the key id and the signature of the image.
std::optional<TrustFileRejection> ReadSignatureLine(TrustLines& lines, ImageSignature& signature) {
  const Decoded decoded = lines.NextBase64();
  if (const auto* rejection = std::get_if<TrustFileRejection>(&decoded)) return *rejection;
  const auto& bytes = std::get<std::vector<std::uint8_t>>(decoded);
  if (bytes.size() != format::kSignatureLineBytes) {
    // The size is compared with the other kinds only once it is known to be wrong: 42 bytes give
    // IsPublicKey, 158 give IsSecretKey, and 50, say, give WrongSize.
    return lines.Rejection(OtherKindBySize(bytes.size()).value_or(TrustFileFault::WrongSize));
  }
  const std::string_view algorithm = AlgorithmOf(bytes);
  if (algorithm == format::kAlgorithmPrehashed) {
    signature.algorithm = SignatureAlgorithm::Prehashed;
  } else if (algorithm == format::kAlgorithmEd25519) {
    signature.algorithm = SignatureAlgorithm::Legacy;
  } else {
    return lines.Rejection(TrustFileFault::UnknownAlgorithm);
  }
  // The size check above keeps both copies inside the line: bytes 2 to 9 are the key id, bytes 10
  // to 73 the signature.
  const std::uint8_t* field = bytes.data() + format::kAlgorithmBytes;
  std::copy_n(field, format::kKeyIdBytes, signature.keyId.bytes.begin());
  std::copy_n(field + format::kKeyIdBytes, format::kSignatureBytes, signature.signature.begin());
  return std::nullopt;
}

// Line 4: the global signature.
std::optional<TrustFileRejection> ReadGlobalSignatureLine(TrustLines& lines,
                                                          ImageSignature& signature) {
  const Decoded decoded = lines.NextBase64();
  if (const auto* rejection = std::get_if<TrustFileRejection>(&decoded)) return *rejection;
  const auto& bytes = std::get<std::vector<std::uint8_t>>(decoded);
  if (bytes.size() != format::kGlobalSignatureLineBytes) {
    return lines.Rejection(TrustFileFault::WrongSize);
  }
  std::copy(bytes.begin(), bytes.end(), signature.globalSignature.begin());
  return std::nullopt;
}

}  // namespace

std::variant<ImageSignature, TrustFileRejection> ImageSignatureFromText(std::string_view text) {
  TrustLines lines(text);
  ImageSignature signature;
  if (const auto comment =
          lines.NextAfter(format::kUntrustedCommentPrefix, TrustFileFault::NoUntrustedComment);
      const auto* rejection = std::get_if<TrustFileRejection>(&comment)) {
    return *rejection;
  }
  if (const auto rejection = ReadSignatureLine(lines, signature)) return *rejection;
  const auto trusted =
      lines.NextAfter(format::kTrustedCommentPrefix, TrustFileFault::NoTrustedComment);
  if (const auto* rejection = std::get_if<TrustFileRejection>(&trusted)) return *rejection;
  // Copied into a string, because the view points into `text`, which need not outlive this call.
  signature.trustedComment = std::get<std::string_view>(trusted);
  if (const auto rejection = ReadGlobalSignatureLine(lines, signature)) return *rejection;
  if (const auto extra = lines.End()) return *extra;
  return signature;
}

std::variant<ImageSignature, TrustFileRejection> ReadImageSignatureFile(const std::string& path) {
  return ReadTrustFile(path, kLargestSignatureFile, ImageSignatureFromText);
}

}  // namespace zentrova
