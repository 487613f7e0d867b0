#include "cli/RouterList.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "ui/NumberField.h"

namespace zentrova {

namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::variant<RouterAddress, std::string> ParseRouterAddress(const std::string& text,
                                                            int defaultPort) {
  RouterAddress address;
  address.port = defaultPort;
  std::string host = text;
  const auto colon = text.rfind(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    const std::optional<std::uint32_t> port =
        ReadUnsignedField(QString::fromLocal8Bit(text.substr(colon + 1).c_str()));
    if (!port || *port == 0 || *port > kMaxPort) {
      return "'" + text + "': the port after ':' must be a number from 1 to " +
             std::to_string(kMaxPort);
    }
    address.port = static_cast<int>(*port);
  }
  address.host = QString::fromLocal8Bit(host.c_str());
  if (address.host.isEmpty() || address.host.contains(QLatin1Char(':'))) {
    return "'" + text + "' is no HOST or HOST:PORT";
  }
  if (address.host.size() > kMaxHostLength) {
    return "'" + text + "': a host name has at most " + std::to_string(kMaxHostLength) +
           " characters";
  }
  return address;
}

std::variant<std::vector<RouterAddress>, std::string> ReadRouterFile(const std::string& path,
                                                                     int defaultPort) {
  std::ifstream file(path);
  if (!file) return "cannot read " + path + ": " + std::strerror(errno);
  std::vector<RouterAddress> routers;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    const std::string text = Trimmed(line.substr(0, line.find('#')));
    if (text.empty()) continue;
    auto parsed = ParseRouterAddress(text, defaultPort);
    if (auto* problem = std::get_if<std::string>(&parsed)) {
      return path + ":" + std::to_string(number) + ": " + *problem;
    }
    routers.push_back(std::get<RouterAddress>(parsed));
  }
  if (file.bad()) return "cannot read " + path + ": " + std::strerror(errno);
  if (routers.empty()) return path + " names no router";
  return routers;
}

}  // namespace zentrova
