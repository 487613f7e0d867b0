#pragma once

// The small files a command reads whole before it parses them (a hosts file,
// a report to rerun, a capture to replay): regular files only, so that a
// FIFO or a device never blocks the program or feeds it without end, and
// never more than a bound, so that a wrong file never takes the machine's
// memory.

#include <cstddef>
#include <string>

namespace zentrova {

struct SmallFile {
  std::string bytes;      // the file, or its first bound + 1 bytes when it is larger
  int error = 0;          // errno, EISDIR, or kErrorNotRegularFile (image/ImageFile.h)
  bool tooLarge = false;  // more than the bound

  bool Ok() const { return error == 0 && !tooLarge; }
};

// Reads the regular file `path`, whole when it holds at most `limit` bytes.
SmallFile ReadSmallFile(const std::string& path, std::size_t limit);

// Reads the open descriptor `fd` (a pipe, a terminal or a file) to its end,
// or one byte past `limit`; the caller chose to wait on it.
SmallFile ReadSmallStream(int fd, std::size_t limit);

}  // namespace zentrova
