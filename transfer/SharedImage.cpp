/*
 * Keeps one immutable block of image storage behind a shared pointer and reads it by offset. Both
 * constructors fill a block and then publish it as const, so copies of the value can read it
 * without changing it. ReadAt hides whether bytes or a file lie behind it, and ReadPieces builds
 * on it for files.
 */
#include "transfer/SharedImage.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace zentrova {

SharedImage::SharedImage(QByteArray bytes) {
  auto held = std::make_shared<Held>();
  // The length has to be taken before the move on the next line empties the array.
  held->length = static_cast<std::uint64_t>(bytes.size());
  held->bytes = std::move(bytes);
  m_held = std::move(held);
}

SharedImage::SharedImage(ImageFile file, std::uint64_t length) {
  auto held = std::make_shared<Held>();
  held->file = std::move(file);
  held->inMemory = false;
  held->length = length;
  m_held = std::move(held);
}

bool SharedImage::InMemory() const { return m_held != nullptr && m_held->inMemory; }

std::uint64_t SharedImage::Length() const { return m_held != nullptr ? m_held->length : 0; }

const QByteArray& SharedImage::Bytes() const {
  // The method returns a reference, so the empty answer needs an object that outlives the call.
  static const QByteArray kNone;
  return InMemory() ? m_held->bytes : kNone;
}

std::int64_t SharedImage::CurrentSize() const {
  if (m_held == nullptr) return -1;
  if (m_held->inMemory) return static_cast<std::int64_t>(m_held->length);
  return m_held->file.IsOpen() ? m_held->file.CurrentSize() : -1;
}

std::int64_t SharedImage::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer,
                                 int& error) const {
  if (m_held == nullptr) {
    error = EBADF;
    return -1;
  }
  if (m_held->inMemory) {
    const std::uint64_t size = static_cast<std::uint64_t>(m_held->bytes.size());
    // The test for an offset at or past the end comes first, because the unsigned subtraction
    // would wrap. With 10 bytes held, offset 8 and a buffer of 4, the count is 2.
    const std::size_t count =
        offset >= size
            ? 0
            : static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - offset));
    if (count > 0) std::memcpy(buffer.data(), m_held->bytes.constData() + offset, count);
    return static_cast<std::int64_t>(count);
  }
  // pread: no position of the file is used or moved.
  const int fd = m_held->file.Descriptor();
  std::size_t filled = 0;
  // pread may give less than asked, so the loop asks for the rest, each time at the offset plus
  // what is already filled. A signal only repeats the call.
  while (filled < buffer.size()) {
    const ssize_t got = ::pread(fd, buffer.data() + filled, buffer.size() - filled,
                                static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      return -1;
    }
    // End of file: the short count goes back as a success, and callers compare it with what they
    // wanted.
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(filled);
}

// An empty image in memory still gives one call with an empty span. A null image gives no call and
// true, since its length is 0.
bool SharedImage::ReadPieces(const std::function<void(std::span<const std::uint8_t>)>& piece,
                             int& error) const {
  if (InMemory()) {
    const QByteArray& bytes = Bytes();
    piece(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                    static_cast<std::size_t>(bytes.size())));
    return true;
  }
  std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
  for (std::uint64_t offset = 0; offset < Length();) {
    const std::int64_t count = ReadAt(offset, buffer, error);
    if (count < 0) return false;
    // Without this test a file cut short would keep the loop at the same offset for ever.
    if (count == 0) return false;  // shorter than its length: the held file was cut
    piece(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(count)));
    offset += static_cast<std::uint64_t>(count);
  }
  return true;
}

}  // namespace zentrova
