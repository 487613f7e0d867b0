#include "transfer/SentImage.h"

#include <QFile>
#include <cstring>
#include <span>

namespace zentrova {

namespace {

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

bool SentImage::Open(const QString& path) {
  m_file.emplace(QFile::encodeName(path).toStdString(), FileShare::Exclusive);
  m_position = 0;
  if (!m_file->IsOpen()) {
    m_errorText = SystemErrorText(m_file->Error());
    m_file.reset();
    return false;
  }
  return true;
}

std::int64_t SentImage::Read(char* buffer, std::size_t size) {
  if (!m_file) return -1;
  const std::ptrdiff_t count =
      m_file->Read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buffer), size));
  if (count < 0) {
    m_errorText = SystemErrorText(m_file->Error());
    return -1;
  }
  m_position += static_cast<std::uint64_t>(count);
  return count;
}

}  // namespace zentrova
