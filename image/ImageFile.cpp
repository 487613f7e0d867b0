#include "image/ImageFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zentrova {

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

ImageFile::ImageFile(const std::string& path, FileShare share) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) {
    error_ = errno;
    return;
  }
  const int lock = share == FileShare::Exclusive ? LOCK_EX : LOCK_SH;
  if (::flock(fd.Get(), lock | LOCK_NB) != 0) {
    error_ = errno;
    return;
  }
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) {
    error_ = errno;
    return;
  }
  // open(2) accepts a folder for reading; an image is never one.
  if (S_ISDIR(status.st_mode)) {
    error_ = EISDIR;
    return;
  }
  size_ = static_cast<std::uint64_t>(status.st_size);
  fd_ = std::move(fd);
}

std::ptrdiff_t ImageFile::Read(std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got = ::read(fd_.Get(), buffer.data() + filled, buffer.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error_ = errno;
      return -1;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<std::ptrdiff_t>(filled);
}

OpenResult ProbeImageFile(const std::string& path, FileShare share) {
  const ImageFile file(path, share);
  return {file.IsOpen(), file.Error(), file.Size()};
}

}  // namespace zentrova
