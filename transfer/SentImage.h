#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "image/ImageFile.h"

namespace zentrova {

// The image while it is sent: the file handed over, held open (and locked)
// since its length was probed, read strictly from start to end and never
// past the probed length; or bytes in memory, shared by the transfers of a
// fleet. Its position is the transfer's record of what was sent.
class SentImage {
 public:
  // Takes the prepared file and the length announced for it.
  void Hold(ImageFile file, std::uint64_t length);
  // Takes an image already in memory (shared, not copied).
  void Hold(QByteArray bytes);
  // Before the first byte goes out: false with ErrorText() set when the file
  // is no longer what was probed (its size changed meanwhile).
  bool CheckUnchanged();
  // Reads the next min(size, bytes left) bytes; the count read, or -1 with
  // ErrorText() set on a read error or when the file ends before the
  // probed length (it became shorter while it was sent).
  std::int64_t Read(char* buffer, std::size_t size);
  void Close() {
    m_file.reset();
    m_bytes.reset();
  }

  bool IsOpen() const { return m_file.has_value() || m_bytes.has_value(); }
  std::uint64_t Position() const { return m_position; }
  std::uint64_t Length() const { return m_length; }
  // What went wrong last, for the message, and the errno value of a read
  // error (0 for any other failure).
  QString ErrorText() const { return m_errorText; }
  int Error() const { return m_error; }

 private:
  std::optional<ImageFile> m_file;
  std::optional<QByteArray> m_bytes;
  std::uint64_t m_length = 0;
  std::uint64_t m_position = 0;
  QString m_errorText;
  int m_error = 0;
};

}  // namespace zentrova
