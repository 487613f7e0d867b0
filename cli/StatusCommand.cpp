// zentrova-cli status: how each router stands, asked through the run engine
// as a download writes, one router or many alike, and nothing written.

#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/Commands.h"
#include "cli/Interrupts.h"
#include "cli/MachineOutput.h"
#include "cli/OpenFiles.h"
#include "cli/RouterRun.h"
#include "cli/RunEngine.h"
#include "cli/RunRouters.h"
#include "cli/Screen.h"
#include "cli/StandardInput.h"
#include "cli/StatusJob.h"
#include "cli/StatusTable.h"
#include "cli/TerminalView.h"
#include "cli/TransferOptions.h"
#include "image/RunFiles.h"
#include "res/CliTexts.h"
#include "res/HelpTexts.h"
#include "res/UsageTexts.h"

namespace zentrova {

namespace {

// Asks every router; gives the exit status.
int AskRouters(const StatusOptions& options, std::vector<RouterAddress> routers,
               const Console& console, MachineOutput& machine) {
  Screen screen(console);
  TerminalView terminal(screen, console.out, false, StatusProgressLine);
  RunViews views({&terminal, &machine});
  // A look at the routers has no canary and no failure limit.
  RolloutLimits limits;
  limits.parallel = RoutersAtOnce(options.Parallel(), routers.size(), console.err);
  RunEngine engine(std::move(routers), limits, views);
  const EngineRun run = RunClosingOnSignal(engine, StatusJobs(options.TimeoutSeconds()));
  const bool reported = views.RunEnded(std::nullopt, run.results);
  if (machine.Events() == nullptr) {
    std::fputs(StatusTable(run.results).c_str(), console.out);
    std::fflush(console.out);
  }
  // Status 1 and 2 are the answers of a router that can take an image.
  return RunExitStatus(run, reported);
}

}  // namespace

int RunStatusCommand(int argc, char* argv[], const Console& given) {
  CommandArguments args(given, "status", HelpPair(kStatusUsage, HelpText::Status), {},
                        CommandArguments::Count::None);
  DeclareOptions(args, StatusOptionTable());
  if (const std::optional<int> status = args.Parse(argc, argv)) return *status;
  const StatusOptions options = ReadOptions(args, StatusOptionTable());
  const Console console = Quieted(given, options.quiet);
  if (!options.NamesRouters()) return args.Wrong(FormatText(UsageText::StatusHostNeeded));

  const ApplicationScope application(argc, argv);
  const SettingsStore settings = WindowSettings();
  MachineOutput machine(options, "status", console);
  machine.SetRouterFields(&StateFields);
  RunFiles files;
  if (options.hostsFile) files.AddInput(InputIdentityName(*options.hostsFile, console));
  if (const std::optional<int> status = machine.OpenReport(options, args, files)) return *status;
  const int port = static_cast<int>(options.PortNumber().value_or(settings.DefaultPort()));
  auto routers = RoutersOf(options, port, std::nullopt, console, true);
  if (const auto* problem = std::get_if<std::string>(&routers)) return args.Wrong(*problem);
  return AskRouters(options, std::get<std::vector<RouterAddress>>(std::move(routers)), console,
                    machine);
}

CommandDescription DescribeStatusCommand() {
  return {
      "status", HelpPair(kStatusUsage, HelpText::Status), {}, DescribeOptions(StatusOptionTable())};
}

}  // namespace zentrova
