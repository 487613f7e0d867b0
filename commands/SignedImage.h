#pragma once

// The check of a chosen file's signature, on the private copy of it that is
// then prepared and sent: the bytes checked are the bytes used, and nothing
// is converted, compressed, asked or connected before the check passed.

#include <QString>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "settings/SettingsStore.h"
#include "transfer/Outcome.h"
#include "transfer/SharedImage.h"
#include "trust/PublicKey.h"
#include "trust/TrustFileRejection.h"

namespace zentrova {

// The keys whose signatures the operator trusts, and where the signature of
// the chosen file is.
struct ImageTrust {
  std::vector<PublicKey> keys;               // none: files are sent unchecked
  std::optional<std::string> signatureFile;  // without it: beside the file, FILE.minisig

  bool Checks() const { return !keys.empty(); }
  std::string SignatureFileOf(const std::string& chosen) const {
    return signatureFile.value_or(chosen + ".minisig");
  }
};

// Who signed a file that passed the check, as the operator is told.
struct ImageSigner {
  QString keyId;           // KeyId::Text()
  QString trustedComment;  // as signed; any byte but LF
};

// Checks the signature of the chosen file `chosen` over `copy`, its private
// copy. Gives the signer, or the stop (its `path` the chosen file, its
// `otherPath` the signature file).
std::variant<ImageSigner, Outcome> CheckImageSignature(const ImageTrust& trust,
                                                       const std::string& chosen,
                                                       const SharedImage& copy);

// Why the keys of a trusted keys folder could not be taken. A folder that is
// named is a policy: when it cannot be read, or a key in it cannot, nothing
// is sent, for a policy that quietly turned itself off would let any image
// through.
struct KeyFolderFailure {
  enum class Fault {
    FolderUnreadable,  // the folder cannot be listed: `error` (errno; ENOTDIR for a file)
    NotAKey,           // the file `path` is no minisign public key file: `rejection`
  };
  Fault fault = Fault::FolderUnreadable;
  std::string path;  // the folder, or the key file at fault
  int error = 0;
  TrustFileRejection rejection;
};

using FolderKeys = std::variant<std::vector<PublicKey>, KeyFolderFailure>;

// The keys of the folder `folder`: every entry whose name ends in ".pub",
// in the byte order of the names, read as a public key file. An entry of that
// name that is no regular file (a folder, a FIFO, a link to nothing) is a key
// that cannot be read. A folder without such an entry gives no key.
FolderKeys TrustedKeysOfFolder(const std::string& folder);

// The folder of the "Trusted Keys Folder" setting, as the file system spells
// it (bytes); empty when the setting is empty or absent.
std::string TrustedKeysFolder(const SettingsStore& settings);

// The keys of the folder the setting names; no key when it names none. The
// window and the command line (without --trusted-key) both trust these.
FolderKeys TrustedKeysOfSettings(const SettingsStore& settings);

}  // namespace zentrova
