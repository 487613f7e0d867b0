#include "image/SmallFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "image/ImageFile.h"

namespace zentrova {

SmallFile ReadSmallFile(const std::string& path, std::size_t limit) {
  SmallFile file;
  const FileDescriptor fd = OpenRegularFile(path, file.error);
  if (!fd.IsOpen()) return file;
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) {
    file.error = errno;
    return file;
  }
  // The size may change while the file is read: what is read counts, one
  // byte past the bound at most.
  file.bytes.resize(std::min(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)), limit) +
                    1);
  std::size_t filled = 0;
  while (filled <= limit) {
    if (filled == file.bytes.size()) file.bytes.resize(std::min(limit + 1, filled * 2));
    const ssize_t n = ::read(fd.Get(), file.bytes.data() + filled, file.bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      file.error = errno;
      file.bytes.clear();
      return file;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  file.bytes.resize(filled);
  file.tooLarge = filled > limit;
  return file;
}

}  // namespace zentrova
