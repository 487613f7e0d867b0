/*
 * Opens regular files for reading, locks them without waiting and reads them through one owned
 * descriptor. Both ImageFile constructors go through Adopt, which fills in the descriptor only
 * after the lock, type check and size have succeeded; on failure the object stays closed and keeps
 * the error. Reads share the descriptor's file position, so ReadAll rewinds before and after.
 */
#include "image/ImageFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zentrova {

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first, or it would leak; the self-move test above keeps
    // this from closing the one being kept.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (m_fd >= 0) ::close(m_fd);
}

FileDescriptor OpenRegularFile(const std::string& path, int& error) {
  // O_NONBLOCK keeps open(2) from waiting for the writer of a FIFO; a regular
  // file ignores the flag for reads, and it is cleared again below anyway.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.IsOpen()) {
    error = errno;
    return {};
  }
  // Asks the open descriptor, not the path, so the answer is about the file opened even if the
  // name has since changed.
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) {
    error = errno;
    return {};
  }
  if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? EISDIR : kErrorNotRegularFile;
    return {};
  }
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = errno;
    return {};
  }
  error = 0;
  return fd;
}

bool SameFile(int fdA, int fdB) {
  struct stat first {};
  struct stat second {};
  // Inode numbers are unique only within one device, so both must match.
  return ::fstat(fdA, &first) == 0 && ::fstat(fdB, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool NamesSameFile(const std::string& path, int fd) {
  struct stat named {};
  struct stat open {};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

ImageFile::ImageFile(const std::string& path, FileShare share) {
  FileDescriptor fd = OpenRegularFile(path, m_error);
  if (fd.IsOpen()) Adopt(std::move(fd), share);
}

ImageFile::ImageFile(FileDescriptor fd, FileShare share) {
  // The writer of a file just written leaves its position at the end, where a read would find
  // nothing.
  if (Adopt(std::move(fd), share)) Rewind();
}

// Owns `fd` by value, so each early return closes it.
bool ImageFile::Adopt(FileDescriptor fd, FileShare share) {
  const int lock = share == FileShare::Exclusive ? LOCK_EX : LOCK_SH;
  if (::flock(fd.Get(), lock | LOCK_NB) != 0) {
    m_error = errno;
    return false;
  }
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) {
    m_error = errno;
    return false;
  }
  if (!S_ISREG(status.st_mode)) {  // a device or FIFO that an output was written into
    m_error = kErrorNotRegularFile;
    return false;
  }
  m_size = static_cast<std::uint64_t>(status.st_size);
  m_fd = std::move(fd);
  return true;
}

std::int64_t ImageFile::CurrentSize() const {
  struct stat status {};
  if (!m_fd.IsOpen() || ::fstat(m_fd.Get(), &status) != 0) return -1;
  return status.st_size;
}

std::ptrdiff_t ImageFile::Read(std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  // read(2) may deliver less than asked: of 100 bytes, a first read of 60 leaves 40 for the next
  // round.
  while (filled < buffer.size()) {
    const ssize_t got = ::read(m_fd.Get(), buffer.data() + filled, buffer.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      m_error = errno;
      return -1;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<std::ptrdiff_t>(filled);
}

bool ImageFile::Rewind() {
  if (::lseek(m_fd.Get(), 0, SEEK_SET) != 0) {
    m_error = errno;
    return false;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> ImageFile::ReadAll(std::size_t limit) {
  if (!IsOpen() || m_size > limit || !Rewind()) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(m_size));
  const std::ptrdiff_t count = Read(bytes);
  // A file that shrank since it was opened gives a short count and is refused; growth goes
  // unnoticed, as the buffer holds only m_size bytes.
  if (count != static_cast<std::ptrdiff_t>(bytes.size()) || !Rewind()) return std::nullopt;
  return bytes;
}

// The lock goes with `file` on return, so the result holds only for that moment.
OpenResult ProbeImageFile(const std::string& path, FileShare share) {
  const ImageFile file(path, share);
  return {file.IsOpen(), file.Error(), file.Size()};
}

}  // namespace zentrova
