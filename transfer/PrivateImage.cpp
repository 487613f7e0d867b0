/*
 * Copies a fixed number of bytes from an ImageFile into a SharedImage, then answers questions
 * about the image from that copy alone. Take picks the storage by length, runs one read loop that
 * can feed a digest on the way, and checks the source's size last. The result holds either an
 * image or a failure. ReadHeader and Sha256Hex work through the SharedImage, so they need not know
 * which storage was picked.
 */
#include "transfer/PrivateImage.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <vector>

#include "transfer/Sha256.h"

namespace zentrova {

namespace {

constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

// A new temporary file without a name: O_TMPFILE where the file system has
// it, else a named one unlinked at once.
FileDescriptor NamelessTemporaryFile(int& error) {
  const std::string folder = QFile::encodeName(QDir::tempPath()).toStdString();
#ifdef O_TMPFILE
  // A failure here is not reported: a file system that refuses the flag leads on to the named file
  // below, and only that one's errno reaches the caller.
  FileDescriptor fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.IsOpen()) return fd;
#endif
  std::string name = folder + "/.zentrova-image.XXXXXX";
  // mkostemp writes the chosen name over the six X characters, so the string must be writable, and
  // the unlink below then finds the real path in it.
  fd = FileDescriptor(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd.IsOpen()) {
    error = errno;
    return fd;
  }
  ::unlink(name.c_str());
  return fd;
}

// One write may take fewer bytes than asked, so this goes on from where the last one stopped. On
// false, errno holds the reason.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that returns 0 sets no errno, so without this the caller would report a stale
      // value.
      if (written == 0) errno = ENOSPC;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

PrivateImage PrivateImage::Take(ImageFile& source, std::uint64_t length,
                                std::uint64_t largestInMemory, Digest digest) {
  PrivateImage copy;
  // Every failure leaves through here: a partly filled image is dropped, so a failed result holds
  // none. The move is needed because the captured reference would otherwise be copied.
  const auto fail = [&copy](bool changed, int error) {
    copy.m_image = SharedImage();
    copy.m_failure = Failure{changed, error};
    return std::move(copy);
  };
  if (!source.Rewind()) return fail(false, source.Error());

  std::optional<Sha256> sha256;
  if (digest == Digest::WhileCopying) sha256.emplace();
  // Reads the next `piece.size()` bytes of the source into `piece`, and
  // hashes them while they are fresh: the failure when the read failed or
  // the source ended early.
  const auto readPiece = [&](std::span<std::uint8_t> piece) -> std::optional<Failure> {
    const std::ptrdiff_t count = source.Read(piece);
    if (count < 0) return Failure{false, source.Error()};
    // An early end of the source is no read error: it counts as a changed file, with errno 0.
    if (static_cast<std::size_t>(count) != piece.size()) return Failure{true, 0};
    if (sha256) sha256->Add(std::span<const std::uint8_t>(piece));
    return std::nullopt;
  };

  // The limit itself still goes in memory. A length of 0 also comes here, skips the loop and gives
  // an empty image, not a null one.
  if (length <= largestInMemory) {
    // The bytes can stay uninitialized because the loop either overwrites them all or fails and
    // drops the array.
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    auto* at = reinterpret_cast<std::uint8_t*>(bytes.data());
    for (std::uint64_t left = length; left > 0;) {
      const std::size_t wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyChunk));
      if (const auto failure = readPiece({at, wanted}))
        return fail(failure->changed, failure->error);
      at += wanted;
      left -= wanted;
    }
    copy.m_image = SharedImage(std::move(bytes));
  } else {
    int error = 0;
    FileDescriptor file = NamelessTemporaryFile(error);
    if (!file.IsOpen()) return fail(false, error);
    std::vector<std::uint8_t> chunk(kCopyChunk);
    // With pieces of 1 MiB, a length of 2.5 MiB is copied as 1048576, 1048576 and 524288 bytes.
    for (std::uint64_t left = length; left > 0;) {
      const std::size_t wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
      if (const auto failure = readPiece({chunk.data(), wanted})) {
        return fail(failure->changed, failure->error);
      }
      if (!WriteAll(file.Get(), chunk.data(), wanted)) return fail(false, errno);
      left -= wanted;
    }
    ImageFile copied(std::move(file), FileShare::Exclusive);
    if (!copied.IsOpen()) return fail(false, copied.Error());
    copy.m_image = SharedImage(std::move(copied), length);
  }
  // A file that grew meanwhile is no longer the file whose length was probed.
  if (source.CurrentSize() != static_cast<std::int64_t>(length)) return fail(true, 0);
  source.Rewind();
  if (sha256) copy.m_sha256 = sha256->HexResult();
  return copy;
}

// An image shorter than the header is no error here: only the bytes really read are handed on, and
// the header's reader has to judge them.
bool PrivateImage::ReadHeader(ImageHeader& header, int& error) const {
  std::vector<std::uint8_t> bytes(ImageHeader::kSize);
  const std::int64_t count = m_image.ReadAt(0, bytes, error);
  if (count < 0) return false;
  header.ReadImageHeader(
      std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(count)));
  return true;
}

// A digest not taken during the copy is worked out anew on each call, which reads the whole image
// again.
QByteArray PrivateImage::Sha256Hex() const {
  if (!m_sha256.isEmpty()) return m_sha256;
  Sha256 digest;
  int error = 0;
  m_image.ReadPieces([&digest](std::span<const std::uint8_t> piece) { digest.Add(piece); }, error);
  return digest.HexResult();
}

}  // namespace zentrova
