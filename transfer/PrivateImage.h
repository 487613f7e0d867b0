#pragma once

// The image as it is sent: a private copy taken once from the prepared file.
// Whatever is done to the file afterwards (rewritten in place, truncated,
// replaced) reaches no router, and the digest a report names is the digest
// of exactly the bytes sent. An image of up to kLargestInMemory bytes is held
// in memory; a larger one is copied into a temporary file that has no name,
// so no other process can open it, and that goes when its last reader goes.
// Either way the copy is one SharedImage, which every transfer of the run
// reads and none copies again.

#include <QByteArray>
#include <cstdint>
#include <optional>

#include "image/ImageFile.h"
#include "image/ImageHeader.h"
#include "transfer/SharedImage.h"

namespace zentrova {

class PrivateImage {
 public:
  static constexpr std::uint64_t kLargestInMemory = std::uint64_t{256} << 20;

  // Why a copy could not be taken.
  struct Failure {
    bool changed = false;  // the file no longer has the probed length
    int error = 0;         // otherwise the errno of the failed read or write
  };

  // Whether the SHA-256 is taken while copying: in the same pass, a piece at
  // a time while it is still in the processor's cache.
  enum class Digest { Later, WhileCopying };

  // Copies exactly `length` bytes from the start of `source`, which must
  // still be that long when the copy is complete. Leaves `source` at its
  // start.
  static PrivateImage Take(ImageFile& source, std::uint64_t length,
                           std::uint64_t largestInMemory = kLargestInMemory,
                           Digest digest = Digest::Later);

  bool Ok() const { return !m_failure.has_value(); }
  const Failure& GetFailure() const { return *m_failure; }
  bool InMemory() const { return m_image.InMemory(); }
  std::uint64_t Length() const { return m_image.Length(); }

  // Reads the image header from the copy; false, with the errno value in
  // `error`, when the copied file cannot be read.
  bool ReadHeader(ImageHeader& header, int& error) const;
  // The SHA-256 of the copy, in lower-case hex: the one taken while copying,
  // or read from the copy now.
  QByteArray Sha256Hex() const;
  // The copy, for the transfer requests that send it (null after a failure).
  const SharedImage& Image() const { return m_image; }

 private:
  SharedImage m_image;
  std::optional<Failure> m_failure;
  QByteArray m_sha256;  // empty unless taken while copying
};

}  // namespace zentrova
