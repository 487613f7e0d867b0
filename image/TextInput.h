#pragma once

// The source of an S-record conversion, read byte by byte as text: a CR LF
// pair reads as one LF, and a Ctrl-Z (0x1A) ends the input. Reads a file through a fixed buffer of
// its own, or text already in memory, so a conversion allocates nothing per byte. Keeps count of
// lines and columns, so a conversion can say where it stopped.
//
// Most of a record line is characters that read as themselves; TakeRun hands
// a line reader a whole run of them at once, as a view into the buffer, so
// the reader handles only the few characters its rules single out one by one.

#include <array>
#include <cstddef>
#include <string_view>

namespace zentrova {

class TextInput {
 public:
  static constexpr int kEnd = -1;
  static constexpr unsigned char kCtrlZ = 0x1A;

  // The characters a run of TakeRun stops before: always CR, LF and Ctrl-Z,
  // which Get() does not simply pass on, and those `extra` ones a line
  // reader treats on its own.
  class RunStops {
   public:
    constexpr explicit RunStops(std::string_view extra) {
      m_stops['\r'] = m_stops['\n'] = m_stops[kCtrlZ] = true;
      for (const char c : extra) m_stops[static_cast<unsigned char>(c)] = true;
    }
    constexpr bool Has(char c) const { return m_stops[static_cast<unsigned char>(c)]; }

   private:
    std::array<bool, 256> m_stops{};
  };

  // Reads `text`, which must outlive the reader.
  explicit TextInput(std::string_view text);
  // Reads the open descriptor `fd` from its current position; does not own it.
  explicit TextInput(int fd);

  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  // The next character (0..255), or kEnd from the end of the input on.
  int Get() {
    if (m_ended) return kEnd;
    const int c = RawGet();
    if (c == kEnd || c == kCtrlZ) {
      m_ended = true;
      return kEnd;
    }
    if (c == '\r' && NextIs('\n')) {
      ++m_next;
      StartLine();
      return '\n';
    }
    if (c == '\n') {
      StartLine();
    } else {
      ++m_column;
    }
    return c;
  }

  // The next characters up to the first of `stops`, at most `limit` of them:
  // exactly what as many calls of Get() would return, line and column
  // counted alike. The view lies in the input's buffer and is valid until
  // the input is read on; it is empty at a stop, at the end of the input, or
  // after a failed read (Get() then tells which). It may end short of a stop
  // where the buffer does; reading goes on from there.
  std::string_view TakeRun(std::size_t limit, const RunStops& stops) {
    if (m_ended || (m_next == m_end && !Refill())) return {};
    const char* const start = m_next;
    const std::size_t available = static_cast<std::size_t>(m_end - m_next);
    const char* const last = m_next + (limit < available ? limit : available);
    while (m_next != last && !stops.Has(*m_next)) ++m_next;
    const auto taken = static_cast<std::size_t>(m_next - start);
    m_column += taken;
    return {start, taken};
  }

  // Where the next character stands, as an editor counts: its line from 1
  // (LF ends a line, CR LF counts once, a lone CR does not) and its column
  // from 1 (every byte of the line counts one).
  std::size_t Line() const { return m_line; }
  std::size_t Column() const { return m_column; }

  // Reads on while the characters are line ends, blanks or TABs. True when
  // that reaches the end of the input and reading did not fail.
  bool RestIsBlank();

  // True when reading the file failed: the input then ended early.
  bool Failed() const { return m_failed; }
  // The errno value of the failed read; 0 while none failed.
  int Error() const { return m_error; }

 private:
  int RawGet() {
    if (m_next == m_end && !Refill()) return kEnd;
    return static_cast<unsigned char>(*m_next++);
  }
  bool NextIs(char c) {
    if (m_next == m_end && !Refill()) return false;
    return *m_next == c;
  }
  // Reads the next stretch of the file into m_buffer; false at its end.
  bool Refill();
  void StartLine() {
    ++m_line;
    m_column = 1;
  }

  int m_fd = -1;  // -1 for text in memory
  const char* m_next = nullptr;
  const char* m_end = nullptr;
  bool m_ended = false;
  bool m_failed = false;
  int m_error = 0;
  std::size_t m_line = 1;
  std::size_t m_column = 1;
  std::array<char, 16384> m_buffer;
};

}  // namespace zentrova
