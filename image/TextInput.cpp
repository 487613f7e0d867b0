#include "image/TextInput.h"

#include <unistd.h>

#include <cerrno>

namespace zentrova {

TextInput::TextInput(std::string_view text) : next_(text.data()), end_(text.data() + text.size()) {}

TextInput::TextInput(int fd) : fd_(fd) {}

bool TextInput::Refill() {
  if (fd_ < 0 || failed_) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed_ = true;
      error_ = errno;
    }
    if (got <= 0) return false;
    next_ = buffer_.data();
    end_ = buffer_.data() + got;
    return true;
  }
}

bool TextInput::RestIsBlank() {
  for (;;) {
    const int c = Get();
    if (c == kEnd) return !failed_;
    if (c != '\n' && c != '\r' && c != '\t' && c != ' ') return false;
  }
}

}  // namespace zentrova
