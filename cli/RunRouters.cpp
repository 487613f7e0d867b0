/*
 * Gathers the routers of a rerun plan, the --host values and the hosts file into one list, and
 * returns that list or the text of the first problem met. Where each router was named is noted
 * alongside in `origins`, which lets the final check for duplicates point to both places.
 */
#include "cli/RunRouters.h"

#include "cli/RouterList.h"
#include "cli/RouterResolution.h"
#include "cli/StandardInput.h"
#include "res/UsageTexts.h"

namespace zentrova {

std::variant<std::vector<RouterAddress>, std::string> RoutersOf(
    const TransferOptions& options, int port, const std::optional<RerunPlan>& rerun,
    const Console& console, bool resolve) {
  std::vector<RouterAddress> routers;
  std::vector<std::string> origins;
  if (rerun) {
    routers = rerun->routers;
    origins = rerun->origins;
  }
  for (const std::string& host : options.hosts) {
    auto parsed = ParseRouterAddress(host, port);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
      return FormatText(UsageText::HostProblem, {*problem});
    }
    routers.push_back(std::get<RouterAddress>(parsed));
    origins.push_back("--host " + host);
  }
  if (options.hostsFile) {
    const std::string& name = *options.hostsFile;
    auto listed = RoutersFromFile(ReadSmallInput(name, console, kLargestRouterFile),
                                  InputShownName(name), port, &origins);
    if (const auto* problem = std::get_if<std::string>(&listed)) {
      return FormatText(UsageText::HostsProblem, {*problem});
    }
    const auto& more = std::get<std::vector<RouterAddress>>(listed);
    routers.insert(routers.end(), more.begin(), more.end());
  }
  // Has to come before the duplicate check, which can match a host name with an address only once
  // the name was looked up.
  if (resolve) ResolveRouters(routers);
  if (auto twice = RouterNamedTwice(routers, origins)) return *std::move(twice);
  return routers;
}

}  // namespace zentrova
