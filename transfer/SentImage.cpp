/*
 * Moves a cursor over a SharedImage for one transfer. Hold sets the image and clears old errors,
 * CheckUnchanged compares the size and rewinds, and Read or Next then advance the position by what
 * they deliver. Failures leave the position where it was and a message in the error text.
 */
#include "transfer/SentImage.h"

#include <algorithm>
#include <span>

#include "explain/ErrorWords.h"
#include "res/Texts.h"

namespace zentrova {

void SentImage::Hold(SharedImage image) {
  m_image = std::move(image);
  m_position = 0;
  m_errorText.clear();
  m_error = 0;
}

bool SentImage::CheckUnchanged() {
  if (m_image.IsNull()) {
    m_errorText = QString::fromStdString(FormatText(Notice::ImageNotOpen));
    return false;
  }
  const std::int64_t size = m_image.CurrentSize();
  if (size < 0 || static_cast<std::uint64_t>(size) != m_image.Length()) {
    m_errorText = QString::fromStdString(FormatText(Notice::ImageChangedSize));
    return false;
  }
  m_position = 0;
  return true;
}

std::int64_t SentImage::Read(char* buffer, std::size_t size) {
  // Cut to what is left: a 1500-byte image asked for 1024 each time gives 1024, 476, then 0.
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, Length() - m_position));
  int error = 0;
  const std::int64_t count = m_image.ReadAt(
      m_position, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buffer), wanted), error);
  if (count < 0) {
    m_error = error;
    m_errorText = QString::fromStdString(
        FormatText(Notice::ImageReadFailed, {ErrorNumberText(m_error, CurrentLanguage())}));
    return -1;
  }
  // The request was already cut to the image's length, so fewer bytes can only mean that the file
  // ended early.
  if (static_cast<std::size_t>(count) < wanted) {
    m_error = 0;
    m_errorText = QString::fromStdString(FormatText(Notice::ImageBecameShorter));
    return -1;
  }
  m_position += static_cast<std::uint64_t>(count);
  return count;
}

std::optional<std::span<const char>> SentImage::Next(std::size_t size) {
  const auto wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, Length() - m_position));
  if (m_image.InMemory()) {
    const char* start = m_image.Bytes().constData() + m_position;
    m_position += wanted;
    return std::span<const char>(start, wanted);
  }
  m_buffer.resize(wanted);
  // Read moves the position itself; only the in-memory branch above has to do so here.
  if (Read(m_buffer.data(), wanted) < 0) return std::nullopt;
  return std::span<const char>(m_buffer.data(), wanted);
}

}  // namespace zentrova
