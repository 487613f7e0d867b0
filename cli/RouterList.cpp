#include "cli/RouterList.h"

#include <QHash>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace zentrova {

namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::variant<std::vector<RouterAddress>, std::string> ReadRouterFile(
    const std::string& path, int defaultPort, std::vector<std::string>* origins) {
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
    if (origins != nullptr) origins->push_back(path + ":" + std::to_string(number));
  }
  if (file.bad()) return "cannot read " + path + ": " + std::strerror(errno);
  if (routers.empty()) return path + " names no router";
  return routers;
}

std::optional<std::string> RouterNamedTwice(const std::vector<RouterAddress>& routers,
                                            const std::vector<std::string>& origins) {
  QHash<QString, std::size_t> firstPlace;
  for (std::size_t i = 0; i < routers.size(); ++i) {
    const QString name = routers[i].Name();
    if (const auto first = firstPlace.constFind(name); first != firstPlace.cend()) {
      return "router " + name.toStdString() + " is named twice: " + origins[first.value()] +
             " and " + origins[i];
    }
    firstPlace.insert(name, i);
  }
  return std::nullopt;
}

}  // namespace zentrova
