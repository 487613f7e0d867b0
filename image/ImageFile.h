#pragma once

// Opening the image files the commands send, with the sharing rules of the
// window program: an exclusive open is refused while anyone else holds the
// file, a shared open only while someone holds it exclusively. Both are
// advisory flock(2) locks, so they bind every Zentrova process on the host.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zentrova {

enum class FileShare {
  Exclusive,  // no other opener while we hold it (flock LOCK_EX)
  Shared,     // other readers and writers welcome, exclusive holders not (flock LOCK_SH)
};

// Owns one POSIX file descriptor; closes it when it goes.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  bool IsOpen() const { return fd_ >= 0; }
  int Get() const { return fd_; }

 private:
  int fd_ = -1;
};

// An existing file opened for reading under a lock of the given kind.
class ImageFile {
 public:
  // Opens `path`; on failure IsOpen() is false and Error() holds the errno
  // (EWOULDBLOCK when another opener holds the file, EISDIR for a folder).
  ImageFile(const std::string& path, FileShare share);

  bool IsOpen() const { return fd_.IsOpen(); }
  int Error() const { return error_; }
  // The size in bytes; 0 when the file is not open.
  std::uint64_t Size() const { return size_; }
  // Fills `buffer` from the current position as far as the file goes.
  // Returns the number of bytes read, or -1 on a read error (errno in Error()).
  std::ptrdiff_t Read(std::span<std::uint8_t> buffer);

 private:
  FileDescriptor fd_;
  int error_ = 0;
  std::uint64_t size_ = 0;
};

struct OpenResult {
  bool ok;
  int error;  // errno when !ok
  std::uint64_t size;
};

// Opens `path` as ImageFile does, takes its size and closes it again.
OpenResult ProbeImageFile(const std::string& path, FileShare share);

}  // namespace zentrova
