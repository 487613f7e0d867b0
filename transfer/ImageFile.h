#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

namespace zentrova {

// The image file while it is sent: opened for reading, held exclusively
// (flock) so that no other program opens it meanwhile, read strictly from
// start to end. Its position is the transfer's record of what was sent.
class ImageFile {
 public:
  ImageFile() = default;
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // False with ErrorText() set when the file cannot be opened or is held by
  // another opener.
  bool Open(const QString& path);
  // Reads up to `size` bytes; the count read, or -1 with ErrorText() set.
  std::int64_t Read(char* buffer, std::size_t size);
  void Close();

  bool IsOpen() const { return m_fd >= 0; }
  std::uint64_t Position() const { return m_position; }
  std::uint64_t Length() const { return m_length; }
  // The system's text for the last failure.
  QString ErrorText() const { return m_errorText; }

 private:
  void Fail(int error);

  int m_fd = -1;
  std::uint64_t m_position = 0;
  std::uint64_t m_length = 0;
  QString m_errorText;
};

}  // namespace zentrova
