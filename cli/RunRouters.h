#pragma once

// The routers a run over routers goes to, read from its options the same
// way for every command (download, module, status): --host values and a
// --hosts file (or the routers of a --rerun report), each router once.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/Console.h"
#include "cli/RerunReport.h"
#include "cli/TransferOptions.h"
#include "transfer/RouterAddress.h"

namespace zentrova {

// The routers of --host and --hosts, in that order, or of --rerun, or what
// is wrong with them. Each router is contacted once: the same router named
// twice (by --host, or on two lines; by its name or any spelling of its
// address, once `resolve` looked them up) is a wrong usage that names both
// places. `port` is the port of an entry that names none.
std::variant<std::vector<RouterAddress>, std::string> RoutersOf(
    const TransferOptions& options, int port, const std::optional<RerunPlan>& rerun,
    const Console& console, bool resolve);

}  // namespace zentrova
