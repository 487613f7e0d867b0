#pragma once

// The routers one download goes to: the --host values and the lines of a
// --hosts file.

#include <QString>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zentrova {

struct RouterAddress {
  QString host;
  int port = 0;

  // "HOST:PORT", as log lines and reports name the router.
  QString Name() const { return host + QLatin1Char(':') + QString::number(port); }
  bool operator==(const RouterAddress&) const = default;
};

// Reads "HOST" or "HOST:PORT"; a missing port is `defaultPort`. Gives what is
// wrong with the text when it is no router address.
std::variant<RouterAddress, std::string> ParseRouterAddress(const std::string& text,
                                                            int defaultPort);

// Reads a --hosts file: one HOST[:PORT] per line; blank lines and lines
// starting with '#' (after blanks) are skipped, as is anything after a '#'.
// Gives what is wrong, naming the file and line, when a line or the file
// cannot be read, or when the file names no router.
std::variant<std::vector<RouterAddress>, std::string> ReadRouterFile(const std::string& path,
                                                                     int defaultPort);

}  // namespace zentrova
