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
  copy.m_length = length;
  const auto fail = [&copy](bool changed, int error) {
    copy.m_bytes.reset();
    copy.m_file.reset();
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
    copy.m_bytes = std::move(bytes);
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
    copy.m_file.emplace(std::move(file), FileShare::Exclusive);
    if (!copy.m_file->IsOpen()) return fail(false, copy.m_file->Error());
  }
  // A file that grew meanwhile is no longer the file whose length was probed.
  if (source.CurrentSize() != static_cast<std::int64_t>(length)) return fail(true, 0);
  source.Rewind();
  return copy;
}

bool PrivateImage::ReadHeader(ImageHeader& header) {
  if (m_bytes) {
    header.ReadImageHeader({reinterpret_cast<const std::uint8_t*>(m_bytes->constData()),
                            static_cast<std::size_t>(m_bytes->size())});
    return true;
  }
  return m_file && header.ReadImageHeader(*m_file);
}

QByteArray PrivateImage::Sha256Hex() {
  if (m_bytes) return QCryptographicHash::hash(*m_bytes, QCryptographicHash::Sha256).toHex();
  QCryptographicHash digest(QCryptographicHash::Sha256);
  std::vector<std::uint8_t> chunk(kCopyChunk);
  for (std::ptrdiff_t count = m_file && m_file->Rewind() ? 1 : 0; count > 0;) {
    count = m_file->Read(chunk);
    if (count > 0) digest.addData(QByteArrayView(chunk.data(), count));
  }
  if (m_file) m_file->Rewind();
  return digest.result().toHex();
}

void PrivateImage::MoveInto(TransferRequest& request) {
  if (m_bytes) {
    request.imageBytes = std::move(*m_bytes);
  } else if (m_file) {
    request.image = std::move(*m_file);
  }
  m_bytes.reset();
  m_file.reset();
}

}  // namespace zentrova
