#pragma once

// The image to send, held once and read-only, shared by every transfer that
// sends it (one router, or each router of a fleet): copying a SharedImage
// copies a reference, never the bytes. The image is either bytes in memory
// or an open file read by offset, so that any number of readers, at any
// pace, never move a file position under one another. The storage goes when
// the last copy goes; a held file stays open (and locked) until then.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "image/ImageFile.h"

namespace zentrova {

class SharedImage {
 public:
  // No image: nothing to send.
  SharedImage() = default;
  // The bytes themselves; nothing writes to them afterwards.
  explicit SharedImage(QByteArray bytes);
  // `length` bytes from the start of an open file, which stays open while
  // any copy lives. The file may still be changed by others (unless it is a
  // private copy): the readers check its size.
  SharedImage(ImageFile file, std::uint64_t length);

  bool IsNull() const { return m_held == nullptr; }
  bool InMemory() const;
  std::uint64_t Length() const;
  // The bytes of an image in memory (empty for a file), for readers that
  // take them whole.
  const QByteArray& Bytes() const;
  // The size of the held file now, or -1 when it cannot be taken; an image in
  // memory never changes its length.
  std::int64_t CurrentSize() const;
  // Fills `buffer` from `offset` as far as the image's storage goes: the count
  // read (fewer only where a file ends early), or -1 with `error` set to the
  // errno value of a failed read.
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer, int& error) const;
  // Hands the whole image to `piece` in order: an image in memory in one
  // piece, a file a piece at a time. False when the file could not be read
  // (`error`: its errno value) or ended early (`error` left as it was); the
  // pieces handed over until then stand.
  bool ReadPieces(const std::function<void(std::span<const std::uint8_t>)>& piece,
                  int& error) const;
  // How many values share this storage (the command's, and each transfer's
  // that sends it).
  long Holders() const { return m_held.use_count(); }

 private:
  struct Held {
    QByteArray bytes;
    ImageFile file;
    bool inMemory = true;
    std::uint64_t length = 0;
  };
  std::shared_ptr<const Held> m_held;
};

}  // namespace zentrova
