#pragma once

// The streams a zentrova-cli command reads and writes. The program passes
// its standard streams; tests pass files of their own and run the commands
// in their process.

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

namespace zentrova {

struct Console {
  std::FILE* out = stdout;  // results and log lines
  std::FILE* err = stderr;  // messages, causes, progress, traces
  std::FILE* in = stdin;    // answers typed at a prompt
  // --quiet: no log lines, no notes, no progress; failures and results stay.
  bool quiet = false;
};

// `console` as --quiet leaves it.
inline Console Quieted(Console console, bool quiet) {
  console.quiet = quiet;
  return console;
}

// An output option's value as the commands write it: "-" is the command's
// standard output (written into, never replaced), any other value a file.
inline std::string OutputNamed(const std::string& given, const Console& console) {
  if (given != "-") return given;
  std::fflush(console.out);
  return "/dev/fd/" + std::to_string(::fileno(console.out));
}

// A std::ostream over a C stream, for the writers that take one.
class FileOutStream : public std::ostream {
 public:
  explicit FileOutStream(std::FILE* file) : std::ostream(&m_buffer), m_buffer(file) {}

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::FILE* file) : m_file(file) {}

   protected:
    int_type overflow(int_type c) override {
      if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
      return std::fputc(c, m_file) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
      return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), m_file));
    }
    int sync() override { return std::fflush(m_file) == 0 ? 0 : -1; }

   private:
    std::FILE* m_file;
  };

  Buffer m_buffer;
};

}  // namespace zentrova
