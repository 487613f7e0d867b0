#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

#include "transfer/SharedImage.h"

namespace zentrova {

// One transfer's reading of the image it sends: a position in a SharedImage,
// read strictly from start to end and never past the image's length. Other
// cursors over the same image read it at their own pace. Its position is the
// transfer's record of what was sent.
class SentImage {
 public:
  // Starts at the beginning of `image`.
  void Hold(SharedImage image);
  // Before the first byte goes out: false with ErrorText() set when the held
  // file is no longer what was probed (its size changed meanwhile).
  bool CheckUnchanged();
  // Reads the next min(size, bytes left) bytes; the count read, or -1 with
  // ErrorText() set on a read error or when the file ends before the
  // probed length (it became shorter while it was sent).
  std::int64_t Read(char* buffer, std::size_t size);
  // The next min(size, bytes left) bytes, read as Read reads them: an image
  // in memory is not copied (the span points into it, valid while the image
  // is held), a file is read into a buffer of the cursor's own (valid until
  // the next call). Nothing, with ErrorText() set, where Read gives -1.
  std::optional<std::span<const char>> Next(std::size_t size);
  // Lets the image go (the last cursor closes a held file).
  void Close() { m_image = SharedImage(); }

  bool IsOpen() const { return !m_image.IsNull(); }
  std::uint64_t Position() const { return m_position; }
  std::uint64_t Length() const { return m_image.Length(); }
  // What went wrong last, for the message, and the errno value of a read
  // error (0 for any other failure).
  QString ErrorText() const { return m_errorText; }
  int Error() const { return m_error; }

 private:
  SharedImage m_image;
  std::uint64_t m_position = 0;
  std::vector<char> m_buffer;  // a file's bytes, as Next read them last
  QString m_errorText;
  int m_error = 0;
};

}  // namespace zentrova
