/*
 * Supplies the inline readers with bytes: text in memory is one fixed stretch, while a descriptor
 * is read a buffer at a time until its end or a failed read.
 */
#include "image/TextInput.h"

#include <unistd.h>

#include <cerrno>

namespace zentrova {

TextInput::TextInput(std::string_view text)
    : m_next(text.data()), m_end(text.data() + text.size()) {}

TextInput::TextInput(int fd) : m_fd(fd) {}

bool TextInput::Refill() {
  if (m_fd < 0 || m_failed) return false;
  for (;;) {
    const ssize_t got = ::read(m_fd, m_buffer.data(), m_buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      m_failed = true;
      m_error = errno;
    }
    if (got <= 0) return false;
    m_next = m_buffer.data();
    m_end = m_buffer.data() + got;
    return true;
  }
}

bool TextInput::RestIsBlank() {
  for (;;) {
    const int c = Get();
    // A failed read also shows up as kEnd; m_failed tells the two apart.
    if (c == kEnd) return !m_failed;
    if (c != '\n' && c != '\r' && c != '\t' && c != ' ') return false;
  }
}

}  // namespace zentrova
