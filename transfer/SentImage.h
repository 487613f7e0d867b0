#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "image/ImageFile.h"

namespace zentrova {

// The image file while it is sent: held exclusively so that no other
// program opens it meanwhile, read strictly from start to end. Its position
// is the transfer's record of what was sent.
class SentImage {
 public:
  // False with ErrorText() set when the file cannot be opened or is held by
  // another opener.
  bool Open(const QString& path);
  // Reads up to `size` bytes; the count read, or -1 with ErrorText() set.
  std::int64_t Read(char* buffer, std::size_t size);
  void Close() { m_file.reset(); }

  bool IsOpen() const { return m_file.has_value(); }
  std::uint64_t Position() const { return m_position; }
  std::uint64_t Length() const { return m_file ? m_file->Size() : 0; }
  // The system's text for the last failure.
  QString ErrorText() const { return m_errorText; }

 private:
  std::optional<ImageFile> m_file;
  std::uint64_t m_position = 0;
  QString m_errorText;
};

}  // namespace zentrova
