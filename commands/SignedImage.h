#pragma once

// The check of a chosen file's signature, on the private copy of it that is
// then prepared and sent: the bytes checked are the bytes used, and nothing
// is converted, compressed, asked or connected before the check passed.

#include <QString>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "transfer/Outcome.h"
#include "transfer/SharedImage.h"
#include "trust/PublicKey.h"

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

}  // namespace zentrova
