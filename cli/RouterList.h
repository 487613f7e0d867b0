#pragma once

// The routers one download goes to: the --host values and the lines of a
// --hosts file.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "image/SmallFile.h"
#include "transfer/RouterAddress.h"

namespace zentrova {

// The largest hosts file read (a site's list is far smaller).
inline constexpr std::size_t kLargestRouterFile = std::size_t{16} << 20;

// Reads a --hosts file: one HOST[:PORT] per line; blank lines and lines
// starting with '#' (after blanks) are skipped, as is anything after a '#'.
// Gives what is wrong, naming the file and line, when a line or the file
// cannot be read (a FIFO or a device is refused at once: only a regular file
// is read), or when the file names no router.
// `origins`, when given, receives "FILE:LINE" for each router.
std::variant<std::vector<RouterAddress>, std::string> ReadRouterFile(
    const std::string& path, int defaultPort, std::vector<std::string>* origins = nullptr);

// The same for a file already read (at most kLargestRouterFile bytes and one
// more), shown as `path`.
std::variant<std::vector<RouterAddress>, std::string> RoutersFromFile(
    const SmallFile& file, const std::string& path, int defaultPort,
    std::vector<std::string>* origins = nullptr);

// The same for the file's bytes, `text`, read from the file `path`.
std::variant<std::vector<RouterAddress>, std::string> RoutersFromText(
    std::string_view text, const std::string& path, int defaultPort,
    std::vector<std::string>* origins = nullptr);

// What is wrong when one router (the same HOST:PORT) is named twice: the
// router and both places, from `origins` ("--host ...", "FILE:LINE").
std::optional<std::string> RouterNamedTwice(const std::vector<RouterAddress>& routers,
                                            const std::vector<std::string>& origins);

}  // namespace zentrova
