/*
 * Checks a detached minisign signature over the private copy of a chosen image, and gathers the
 * public keys that check trusts. CheckImageSignature reads the signature file first, then verifies
 * the copy whole or by its digest, and turns each refusal into an Outcome naming both files. The
 * key functions go from the setting to its folder to the key files in it, and give either the
 * complete set of keys or one failure, with no partial set in between.
 */
#include "commands/SignedImage.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

#include "explain/FileNames.h"
#include "trust/ImageSignature.h"
#include "trust/SignatureCheck.h"

namespace zentrova {

namespace {

Outcome StopFor(Ending ending, const std::string& chosen, const std::string& signature) {
  Outcome outcome = MakeOutcome(ending);
  outcome.path = DisplayPath(chosen);
  outcome.otherPath = DisplayPath(signature);
  return outcome;
}

// ENOENT becomes SignatureMissing and other read errors SignatureUnreadable, both keeping the
// error number; a file that was read but not accepted becomes SignatureMalformed, with the line at
// fault in `number`.
Outcome Refused(const TrustFileRejection& rejection, const std::string& chosen,
                const std::string& signature) {
  switch (rejection.fault) {
    case TrustFileFault::Unreadable: {
      Outcome outcome = StopFor(
          rejection.error == ENOENT ? Ending::SignatureMissing : Ending::SignatureUnreadable,
          chosen, signature);
      outcome.error = rejection.error;
      return outcome;
    }
    case TrustFileFault::TooLarge:
    case TrustFileFault::MissingLine:
    case TrustFileFault::CarriageReturn:
    case TrustFileFault::NoUntrustedComment:
    case TrustFileFault::NoTrustedComment:
    case TrustFileFault::NotBase64:
    case TrustFileFault::WrongSize:
    case TrustFileFault::UnknownAlgorithm:
    case TrustFileFault::IsSignature:
    case TrustFileFault::IsPublicKey:
    case TrustFileFault::IsSecretKey:
    case TrustFileFault::ExtraData:
      break;
  }
  Outcome outcome = StopFor(Ending::SignatureMalformed, chosen, signature);
  outcome.number = static_cast<std::uint64_t>(rejection.line);
  return outcome;
}

// The copy checked: whole when it is in memory, else by its digest a piece
// at a time (a legacy signature cannot be checked so).
Verification Verify(const ImageTrust& trust, const ImageSignature& signature,
                    const SharedImage& copy, int& error) {
  if (copy.InMemory()) {
    const QByteArray& bytes = copy.Bytes();
    return VerifyImage(trust.keys, signature,
                       std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                 static_cast<std::size_t>(bytes.size())));
  }
  ImageHasher hasher;
  const auto hash = [&hasher](std::span<const std::uint8_t> piece) { hasher.Update(piece); };
  // A failed read leaves its error in `error` and gives an empty Verification, so the caller must
  // look at `error` before the verdict.
  if (!copy.ReadPieces(hash, error)) return Verification{};
  return VerifyImageDigest(trust.keys, signature, hasher.Finish());
}

}  // namespace

std::variant<ImageSigner, Outcome> CheckImageSignature(const ImageTrust& trust,
                                                       const std::string& chosen,
                                                       const SharedImage& copy) {
  const std::string signatureFile = trust.SignatureFileOf(chosen);
  auto read = ReadImageSignatureFile(signatureFile);
  if (const auto* rejection = std::get_if<TrustFileRejection>(&read)) {
    return Refused(*rejection, chosen, signatureFile);
  }
  int error = 0;
  const Verification verification = Verify(trust, std::get<ImageSignature>(read), copy, error);
  // Tested before the verdict, which means nothing when the copy could not be read.
  if (error != 0) {
    Outcome outcome = StopFor(Ending::ImageReadFailed, chosen, signatureFile);
    outcome.error = error;
    return outcome;
  }
  // The refusal starts as SignatureInvalid; the cases below replace the ending where the cause is
  // another, and ImageSignatureInvalid keeps it.
  Outcome outcome = StopFor(Ending::SignatureInvalid, chosen, signatureFile);
  outcome.keyId = QString::fromStdString(verification.keyId.Text());
  switch (verification.verdict) {
    case Verdict::Verified:
      return ImageSigner{outcome.keyId, QString::fromStdString(verification.trustedComment)};
    case Verdict::KeyNotTrusted:
      outcome.ending = Ending::KeyNotTrusted;
      break;
    case Verdict::ImageSignatureInvalid:
      break;
    case Verdict::TrustedCommentInvalid:
      outcome.ending = Ending::TrustedCommentInvalid;
      break;
    // The signature was not found wrong here, it could not be judged: a legacy one, for example,
    // over a copy that is not held in memory.
    case Verdict::SodiumUnavailable:
    case Verdict::LegacyNeedsWholeImage:
      outcome.ending = Ending::SignatureUncheckable;
      break;
  }
  return outcome;
}

FolderKeys TrustedKeysOfFolder(const std::string& folder) {
  constexpr std::string_view kKeySuffix = ".pub";
  std::vector<std::string> names;
  std::error_code error;
  // The constructor and increment() both report through `error` and then give the end iterator, so
  // the test after the loop tells a finished listing from a broken one.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string name = entry->path().filename().string();
    // The match is on exact bytes: "a.pub" and ".pub" are taken, "a.PUB" is not.
    if (name.ends_with(kKeySuffix)) names.push_back(std::move(name));
  }
  if (error) {
    return KeyFolderFailure{KeyFolderFailure::Fault::FolderUnreadable, folder, error.value(), {}};
  }
  // Directory order is unspecified; sorting makes the order of the keys, and which bad key is
  // reported, the same on each run.
  std::sort(names.begin(), names.end());
  std::vector<PublicKey> keys;
  for (const std::string& name : names) {
    const std::string path = (std::filesystem::path(folder) / name).string();
    auto read = ReadPublicKeyFile(path);
    if (const auto* rejection = std::get_if<TrustFileRejection>(&read)) {
      return KeyFolderFailure{KeyFolderFailure::Fault::NotAKey, path, 0, *rejection};
    }
    keys.push_back(std::get<PublicKey>(read));
  }
  return keys;
}

std::string TrustedKeysFolder(const SettingsStore& settings) {
  return QFile::encodeName(settings.GetProfileString(kSettingsSection, kTrustedKeysFolderValue))
      .toStdString();
}

FolderKeys TrustedKeysOfSettings(const SettingsStore& settings) {
  const std::string folder = TrustedKeysFolder(settings);
  // Naming no folder is a success without keys. Passed on, the empty path would fail to list and
  // come back as FolderUnreadable.
  if (folder.empty()) return std::vector<PublicKey>{};
  return TrustedKeysOfFolder(folder);
}

}  // namespace zentrova
