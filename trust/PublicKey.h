#pragma once

// A signer's public key, read from the key file the signer hands out
// (minisign's format, two lines):
//
//   untrusted comment: <any text>
//   <base64 of 42 bytes: "Ed", the key id (8 bytes), the Ed25519 key (32)>
//
// The first line is free text nobody vouches for and is not kept. The key
// file is read strictly (trust/TrustFileRejection.h): exactly these lines,
// each ending in LF (the last one may end with the file).

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "trust/SignatureFormat.h"
#include "trust/TrustFileRejection.h"

namespace zentrova {

// The eight bytes that name a key, in every signature it makes.
struct KeyId {
  std::array<std::uint8_t, signature_format::kKeyIdBytes> bytes{};

  // The bytes as a little-endian number.
  std::uint64_t Number() const;
  // As people see it (and the signer prints it): Number() in upper-case hex
  // without leading zeros, "8A11D1EAE4FB8D1" for the bytes D1 B8 4F AE 1E 1D
  // A1 08; "0" when all are zero.
  std::string Text() const;

  auto operator<=>(const KeyId&) const = default;
};

struct PublicKey {
  KeyId keyId;
  std::array<std::uint8_t, signature_format::kPublicKeyBytes> key{};

  bool operator==(const PublicKey&) const = default;
};

// The largest key file read. The signer writes about a hundred bytes; room
// for a long hand-written comment, and a file that is no key (an image, a
// log) is refused after 4 KiB are read.
inline constexpr std::size_t kLargestKeyFile = 4 * 1024;

// The key in the text of a key file, or why the text is none.
std::variant<PublicKey, TrustFileRejection> PublicKeyFromText(std::string_view text);

// The key in the file `path`: a regular file only (a FIFO or a device is
// refused at once, never waited on) of at most kLargestKeyFile bytes.
std::variant<PublicKey, TrustFileRejection> ReadPublicKeyFile(const std::string& path);

}  // namespace zentrova
