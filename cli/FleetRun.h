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

// The window's command, run on the commands it is given, for the first router.
using FleetCommand = std::function<CommandResult(TransferCommands& commands)>;

// Runs `command` once and writes the image it prepared into every router;
// gives the exit status of the whole run.
int RunFleet(const TransferOptions& options, const CliAnswers& answers,
             const std::vector<RouterAddress>& routers, const Console& console,
             MachineOutput& machine, const FleetCommand& command);

}  // namespace zentrova
