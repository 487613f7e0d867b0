// The reader of a --hosts file on any bytes: routers or a reason naming the
// file, never a crash; every router is one a --host value could name, with
// the line it came from.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/RouterList.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> origins;
  const auto read = zentrova::RoutersFromText(text, "hosts", 2222, &origins);
  if (const auto* problem = std::get_if<std::string>(&read)) {
    Require(problem->rfind("hosts", 0) == 0);
    return 0;
  }
  const auto& routers = std::get<std::vector<zentrova::RouterAddress>>(read);
  Require(!routers.empty() && routers.size() == origins.size());
  for (std::size_t i = 0; i < routers.size(); ++i) {
    Require(routers[i].port >= 1 && routers[i].port <= static_cast<int>(zentrova::kMaxPort));
    Require(origins[i].rfind("hosts:", 0) == 0);
    const auto again = zentrova::ParseRouterAddress(routers[i].Name().toStdString(), 1);
    Require(std::holds_alternative<zentrova::RouterAddress>(again) &&
            std::get<zentrova::RouterAddress>(again) == routers[i]);
  }
  return 0;
}
