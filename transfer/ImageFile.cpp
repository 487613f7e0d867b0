#include "transfer/ImageFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zentrova {

ImageFile::~ImageFile() { Close(); }

bool ImageFile::Open(const QString& path) {
  Close();
  const QByteArray native = path.toLocal8Bit();
  m_fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
  if (m_fd < 0) {
    Fail(errno);
    return false;
  }
  struct stat info {};
  if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(m_fd, &info) != 0) {
    Fail(errno);
    Close();
    return false;
  }
  m_length = static_cast<std::uint64_t>(info.st_size);
  m_position = 0;
  return true;
}

std::int64_t ImageFile::Read(char* buffer, std::size_t size) {
  std::size_t total = 0;
  // A read may return less than asked before the end of the file (signals,
  // special files): go on until the chunk is full or the file ends.
  while (total < size) {
    const ssize_t got = ::read(m_fd, buffer + total, size - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
      return -1;
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  m_position += total;
  return static_cast<std::int64_t>(total);
}

void ImageFile::Close() {
  if (m_fd >= 0) {
    ::close(m_fd);  // also drops the lock
    m_fd = -1;
  }
}

void ImageFile::Fail(int error) { m_errorText = QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace zentrova
