/*
 * Runs a command once to prepare an image, asks a single permanent-write question, then hands the
 * image to a Fleet that writes it to the routers. A command that yields no transfer, or a refused
 * question, gives every router the same outcome and exit status 1 before a Fleet is built.
 * Otherwise the results go to the summary, the machine output and the exit status, in that order.
 */
#include "cli/FleetRun.h"

#include <cstdio>
#include <optional>

#include "cli/Fleet.h"
#include "cli/Interrupts.h"
#include "cli/OpenFiles.h"
#include "cli/RouterSession.h"
#include "res/CliTexts.h"
#include "res/Texts.h"

namespace zentrova {

// `routers` must not be empty: its first entry is read before the command runs.
int RunFleet(const TransferOptions& options, const CliAnswers& answers,
             const std::vector<RouterAddress>& routers, const Console& console,
             MachineOutput& machine, const FleetCommand& command) {
  SettingsStore settings = WindowSettings();
  CliOperator op(answers, console);
  op.SetJsonEvents(machine.Events(), routers.front());  // --json: no log lines of its own
  TransferCommands commands(op, settings);
  CommandResult result = command(commands);
  // A stop before any router was written is every router's ending.
  const auto stoppedAll = [&](const Outcome& outcome) {
    op.FinishCause();
    std::vector<RouterResult> results;
    results.reserve(routers.size());
    for (const RouterAddress& router : routers) {
      results.push_back(MakeRouterResult(router, outcome, 0, 0));
    }
    machine.Finish(result.image, results, false);
    return 1;
  };
  if (!result.transfer) return stoppedAll(result.outcome);
  // One answer for the whole fleet, before any router is written.
  if (!op.AskOkCancel(QString::fromStdString(LoadString(IDS_PERMANENT_WRITE)))) {
    op.SetCause(MakeOutcome(Ending::Cancelled));
    op.AppendLog(QString::fromStdString(LogLine(LoadString(IDS_DOWNLOAD_CANCELLED))));
    return stoppedAll(MakeOutcome(Ending::Cancelled));
  }
  FleetOptions fleetOptions;
  // Routers that the machine cannot hold open at once wait their turn
  // rather than fail.
  const std::uint64_t limit = RaiseOpenFilesLimit();
  fleetOptions.parallel = TransfersWithin(options.Parallel(), limit, OpenDescriptors());
  // Told only when the lower number makes routers wait: with 16 asked for and 10 possible, 8
  // routers still fit and nothing is printed, while 12 print it.
  if (fleetOptions.parallel < options.Parallel() &&
      fleetOptions.parallel < static_cast<int>(routers.size())) {
    std::fprintf(console.err, "%s\n",
                 FormatText(CliText::ParallelLowered,
                            {std::to_string(fleetOptions.parallel), std::to_string(limit)})
                     .c_str());
  }
  fleetOptions.retries = options.Retries();
  fleetOptions.timeoutSeconds = options.TimeoutSeconds();
  fleetOptions.switchLimit = kSwitchLimit;
  fleetOptions.canary = options.Canary();
  fleetOptions.maxFailures = options.MaxFailures();
  fleetOptions.verbose = options.verbose;
  fleetOptions.events = machine.Events();
  fleetOptions.exchangeObserver = [&machine](const RouterAddress& router) {
    return machine.Recorder(router);
  };
  Fleet fleet(routers, fleetOptions, console);
  int signal = 0;
  // Declared after `fleet` and `signal`, which the callback holds by reference, so it is destroyed
  // before them. The first signal received decides the exit status.
  InterruptsToEventLoop interrupts([&fleet, &signal](int received) {
    if (signal == 0) signal = received;
    fleet.CloseAll();
  });
  interrupts.Enable();
  const std::vector<RouterResult> results = fleet.Run(*result.transfer);
  if (machine.Events() == nullptr) {  // JSON lines keep standard output to themselves
    std::fputs(FleetSummary(results).c_str(), console.out);
    std::fflush(console.out);
  }
  const bool reported = machine.Finish(result.image, results, true);
  // An interrupt outranks the results, even if every router finished.
  if (signal != 0) return ExitStatusForSignal(signal);
  // One failed, cancelled or skipped router is enough for 1, as is a false from Finish.
  return FleetTotals::Of(results).AllFinished() && reported ? 0 : 1;
}

}  // namespace zentrova
