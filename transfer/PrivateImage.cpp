#include "transfer/PrivateImage.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <vector>

namespace zentrova {

namespace {

constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

// A new temporary file without a name: O_TMPFILE where the file system has
// it, else a named one unlinked at once.
FileDescriptor NamelessTemporaryFile(int& error) {
  const std::string folder = QFile::encodeName(QDir::tempPath()).toStdString();
#ifdef O_TMPFILE
  FileDescriptor fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.IsOpen()) return fd;
#endif
  std::string name = folder + "/.zentrova-image.XXXXXX";
  fd = FileDescriptor(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd.IsOpen()) {
    error = errno;
    return fd;
  }
  ::unlink(name.c_str());
  return fd;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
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
                                std::uint64_t largestInMemory) {
  PrivateImage copy;
  const auto fail = [&copy](bool changed, int error) {
    copy.m_image = SharedImage();
    copy.m_failure = Failure{changed, error};
    return std::move(copy);
  };
  if (!source.Rewind()) return fail(false, source.Error());

  if (length <= largestInMemory) {
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    const std::ptrdiff_t count = source.Read(
        {reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::size_t>(length)});
    if (count < 0) return fail(false, source.Error());
    if (static_cast<std::uint64_t>(count) != length) return fail(true, 0);
    copy.m_image = SharedImage(std::move(bytes));
  } else {
    int error = 0;
    FileDescriptor file = NamelessTemporaryFile(error);
    if (!file.IsOpen()) return fail(false, error);
    std::vector<std::uint8_t> chunk(kCopyChunk);
    for (std::uint64_t left = length; left > 0;) {
      const std::size_t wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
      const std::ptrdiff_t count = source.Read({chunk.data(), wanted});
      if (count < 0) return fail(false, source.Error());
      if (static_cast<std::size_t>(count) != wanted) return fail(true, 0);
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
  return copy;
}

bool PrivateImage::ReadHeader(ImageHeader& header, int& error) const {
  std::vector<std::uint8_t> bytes(ImageHeader::kSize);
  const std::int64_t count = m_image.ReadAt(0, bytes, error);
  if (count < 0) return false;
  header.ReadImageHeader(
      std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(count)));
  return true;
}

QByteArray PrivateImage::Sha256Hex() const {
  if (m_image.InMemory()) {
    return QCryptographicHash::hash(m_image.Bytes(), QCryptographicHash::Sha256).toHex();
  }
  QCryptographicHash digest(QCryptographicHash::Sha256);
  std::vector<std::uint8_t> chunk(kCopyChunk);
  int error = 0;
  for (std::uint64_t at = 0; at < m_image.Length();) {
    const std::int64_t count = m_image.ReadAt(at, chunk, error);
    if (count <= 0) break;
    digest.addData(QByteArrayView(chunk.data(), count));
    at += static_cast<std::uint64_t>(count);
  }
  return digest.result().toHex();
}

}  // namespace zentrova
