#pragma once

// A status run as the terminal shows it: while it goes, the fleet's status
// line counts the routers that answered; at the end a table on standard
// output gives each router's state, the seconds its query took and what the
// state means for it, then how many routers are in each state.

#include <string>
#include <vector>

#include "cli/RouterResult.h"
#include "cli/RunView.h"

namespace zentrova {

// The table and its totals line, in the operator's language, the columns
// padded by the width the terminal shows.
std::string StatusTable(const std::vector<RouterResult>& results);

// The status line of a status run over several routers.
std::string StatusProgressLine(const RunProgress& progress);

}  // namespace zentrova
