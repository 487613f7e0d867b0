#pragma once

// One image into many routers from the command line: the window's command
// prepares it once, answered from the options, then the fleet writes it into
// each router.

#include <functional>
#include <vector>

#include "cli/CliOperator.h"
#include "cli/Console.h"
#include "cli/MachineOutput.h"
#include "cli/TransferOptions.h"
#include "commands/TransferCommands.h"
#include "transfer/RouterAddress.h"

namespace zentrova {

// `command` runs the window's command on the commands it is given; gives the
// exit status of the whole run.
int RunFleet(const TransferOptions& options, const CliAnswers& answers, WindowValues values,
             const std::vector<RouterAddress>& routers, const Console& console,
             MachineOutput& machine, const std::function<void(TransferCommands&)>& command);

}  // namespace zentrova
