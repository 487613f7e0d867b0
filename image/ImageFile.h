#pragma once

// Opening the image files the commands send, with the sharing rules of the
// window program: an exclusive open is refused while anyone else holds the
// file, a shared open only while someone holds it exclusively. Both are
// advisory flock(2) locks, so they bind every Zentrova process on the host.
//
// Only regular files are images. A FIFO, a device or a folder is refused at
// once: the open never waits for a writer, so no command can hang on one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zentrova {

enum class FileShare {
  Exclusive,  // no other opener while we hold it (flock LOCK_EX)
  Shared,     // other readers and writers welcome, exclusive holders not (flock LOCK_SH)
};

// The error an open reports for a file that exists but is no regular file
// (FIFO, device, socket). Outside the range of errno values.
inline constexpr int kErrorNotRegularFile = 0x10000;

// Owns one POSIX file descriptor; closes it when it goes.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  bool IsOpen() const { return m_fd >= 0; }
  int Get() const { return m_fd; }

 private:
  int m_fd = -1;
};

// Opens an existing regular file for reading without ever blocking in
// open(2). Gives the descriptor, or a closed one with `error` set (errno,
// EISDIR for a folder, kErrorNotRegularFile for anything else not regular).
FileDescriptor OpenRegularFile(const std::string& path, int& error);

// Same device and inode: two names of one file.
bool SameFile(int fdA, int fdB);
// True when `path` names an existing file that is the file open on `fd`.
bool NamesSameFile(const std::string& path, int fd);

// An existing regular file opened for reading under a lock of the given kind.
// Its size is taken when it is opened; the descriptor stays open (and the
// lock held) for as long as the object lives, so what is read later is
// always this file, whatever happens to its name meanwhile.
class ImageFile {
 public:
  ImageFile() = default;
  // Opens `path`; on failure IsOpen() is false and Error() holds the errno
  // (EWOULDBLOCK when another opener holds the file, EISDIR for a folder,
  // kErrorNotRegularFile for a FIFO or device).
  ImageFile(const std::string& path, FileShare share);
  // Takes over an open descriptor of a regular file (a file just written);
  // locks it as `share` says and reads it from its start.
  ImageFile(FileDescriptor fd, FileShare share);

  bool IsOpen() const { return m_fd.IsOpen(); }
  int Error() const { return m_error; }
  // The size in bytes when the file was opened; 0 when it is not open.
  std::uint64_t Size() const { return m_size; }
  // The size the file has now, or -1 when it cannot be taken.
  std::int64_t CurrentSize() const;
  // Fills `buffer` from the current position as far as the file goes.
  // Returns the number of bytes read, or -1 on a read error (errno in Error()).
  std::ptrdiff_t Read(std::span<std::uint8_t> buffer);
  // Moves back to the start of the file; false with Error() set on failure.
  bool Rewind();
  // The whole file from its start when it holds at most `limit` bytes;
  // nullopt when it is larger, cannot be read, or ends before its size.
  // Leaves the file at its start.
  std::optional<std::vector<std::uint8_t>> ReadAll(std::size_t limit);
  int Descriptor() const { return m_fd.Get(); }

 private:
  bool Adopt(FileDescriptor fd, FileShare share);

  FileDescriptor m_fd;
  int m_error = 0;
  std::uint64_t m_size = 0;
};

struct OpenResult {
  bool ok;
  int error;  // errno when !ok
  std::uint64_t size;
};

// Opens `path` as ImageFile does, takes its size and closes it again.
OpenResult ProbeImageFile(const std::string& path, FileShare share);

}  // namespace zentrova
