#pragma once

// Reading a key or signature file: a regular file of at most a bound, read
// whole and then parsed. Standard library and image/SmallFile.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "image/SmallFile.h"
#include "trust/TrustFileRejection.h"

namespace zentrova {

// The value `parse` reads from the file `path`, or why the file could not be
// read: only a regular file (a FIFO or a device is refused at once, never
// waited on), and none of more than `limit` bytes, of which at most one more
// than `limit` is ever read.
template <typename Value>
std::variant<Value, TrustFileRejection> ReadTrustFile(
    const std::string& path, std::size_t limit,
    std::variant<Value, TrustFileRejection> (*parse)(std::string_view)) {
  const SmallFile file = ReadSmallFile(path, limit);
  if (file.error != 0) return TrustFileRejection{TrustFileFault::Unreadable, 0, file.error};
  if (file.tooLarge) return TrustFileRejection{TrustFileFault::TooLarge, 0, 0};
  return parse(file.bytes);
}

}  // namespace zentrova
