#include "transfer/SentImage.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "explain/ErrorWords.h"
#include "res/Texts.h"

namespace zentrova {

void SentImage::Hold(ImageFile file, std::uint64_t length) {
  m_bytes.reset();
  m_file.emplace(std::move(file));
  m_length = length;
  m_position = 0;
  m_errorText.clear();
  m_error = 0;
}

void SentImage::Hold(QByteArray bytes) {
  m_file.reset();
  m_length = static_cast<std::uint64_t>(bytes.size());
  m_bytes.emplace(std::move(bytes));
  m_position = 0;
  m_errorText.clear();
  m_error = 0;
}

bool SentImage::CheckUnchanged() {
  if (m_bytes) {  // memory does not change under the transfer
    m_position = 0;
    return true;
  }
  if (!m_file || !m_file->IsOpen()) {
    m_errorText = QString::fromStdString(FormatText(Notice::ImageNotOpen));
    return false;
  }
  const std::int64_t size = m_file->CurrentSize();
  if (size < 0 || static_cast<std::uint64_t>(size) != m_length || !m_file->Rewind()) {
    m_errorText = QString::fromStdString(FormatText(Notice::ImageChangedSize));
    return false;
  }
  m_position = 0;
  return true;
}

std::int64_t SentImage::Read(char* buffer, std::size_t size) {
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, m_length - m_position));
  if (m_bytes) {
    std::memcpy(buffer, m_bytes->constData() + m_position, wanted);
    m_position += wanted;
    return static_cast<std::int64_t>(wanted);
  }
  if (!m_file) return -1;
  const std::ptrdiff_t count =
      m_file->Read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buffer), wanted));
  if (count < 0) {
    m_error = m_file->Error();
    m_errorText = QString::fromStdString(
        FormatText(Notice::ImageReadFailed, {ErrorNumberText(m_error, CurrentLanguage())}));
    return -1;
  }
  if (static_cast<std::size_t>(count) < wanted) {
    m_error = 0;
    m_errorText = QString::fromStdString(FormatText(Notice::ImageBecameShorter));
    return -1;
  }
  m_position += static_cast<std::uint64_t>(count);
  return count;
}

}  // namespace zentrova
