#pragma once

// The source of an S-record conversion, read byte by byte as text: a CR LF
// pair reads as one LF, and a Ctrl-Z (0x1A) ends the input. Reads a file through a fixed buffer of its own, or
// text already in memory, so a conversion allocates nothing per byte. Keeps
// count of lines and columns, so a conversion can say where it stopped.

#include <array>
#include <cstddef>
#include <string_view>

namespace zentrova {

class TextInput {
 public:
  static constexpr int kEnd = -1;

  // Reads `text`, which must outlive the reader.
  explicit TextInput(std::string_view text);
  // Reads the open descriptor `fd` from its current position; does not own it.
  explicit TextInput(int fd);

  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  // The next character (0..255), or kEnd from the end of the input on.
  int Get() {
    if (ended_) return kEnd;
    const int c = RawGet();
    if (c == kEnd || c == kCtrlZ) {
      ended_ = true;
      return kEnd;
    }
    if (c == '\r' && NextIs('\n')) {
      ++next_;
      StartLine();
      return '\n';
    }
    if (c == '\n') {
      StartLine();
    } else {
      ++column_;
    }
    return c;
  }

  // Where the next character stands, as an editor counts: its line from 1
  // (LF ends a line, CR LF counts once, a lone CR does not) and its column
  // from 1 (every byte of the line counts one).
  std::size_t Line() const { return line_; }
  std::size_t Column() const { return column_; }

  // Reads on while the characters are line ends, blanks or TABs. True when
  // that reaches the end of the input and reading did not fail.
  bool RestIsBlank();

  // True when reading the file failed: the input then ended early.
  bool Failed() const { return failed_; }
  // The errno value of the failed read; 0 while none failed.
  int Error() const { return error_; }

 private:
  static constexpr int kCtrlZ = 0x1A;

  int RawGet() {
    if (next_ == end_ && !Refill()) return kEnd;
    return static_cast<unsigned char>(*next_++);
  }
  bool NextIs(char c) {
    if (next_ == end_ && !Refill()) return false;
    return *next_ == c;
  }
  // Reads the next stretch of the file into buffer_; false at its end.
  bool Refill();
  void StartLine() {
    ++line_;
    column_ = 1;
  }

  int fd_ = -1;  // -1 for text in memory
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  bool ended_ = false;
  bool failed_ = false;
  int error_ = 0;
  std::size_t line_ = 1;
  std::size_t column_ = 1;
  std::array<char, 16384> buffer_;
};

}  // namespace zentrova
