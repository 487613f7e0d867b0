#include "image/SmallFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "image/ImageFile.h"

namespace zentrova {

namespace {

// Reads `fd` into `file.bytes` from its current position, `expected` bytes
// being the first guess of its size; what is read counts, one byte past
// `limit` at most.
void ReadBounded(int fd, std::size_t expected, std::size_t limit, SmallFile& file) {
  file.bytes.resize(std::min(expected, limit) + 1);
  std::size_t filled = 0;
  while (filled <= limit) {
    if (filled == file.bytes.size()) file.bytes.resize(std::min(limit + 1, filled * 2));
    const ssize_t n = ::read(fd, file.bytes.data() + filled, file.bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      file.error = errno;
      file.bytes.clear();
      return;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  file.bytes.resize(filled);
  file.tooLarge = filled > limit;
}

}  // namespace

SmallFile ReadSmallFile(const std::string& path, std::size_t limit) {
  SmallFile file;
  const FileDescriptor fd = OpenRegularFile(path, file.error);
  if (!fd.IsOpen()) return file;
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) {
    file.error = errno;
    return file;
  }
  // The size may change while the file is read.
  ReadBounded(fd.Get(), static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)), limit, file);
  return file;
}

SmallFile ReadSmallStream(int fd, std::size_t limit) {
  constexpr std::size_t kFirstGuess = 64 * 1024;
  SmallFile file;
  ReadBounded(fd, kFirstGuess, limit, file);
  return file;
}

}  // namespace zentrova
