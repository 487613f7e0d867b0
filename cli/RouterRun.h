#pragma once

// zentrova-cli's download and module commands, one router or many alike:
// the window's command prepares the image once, answered from the options,
// then the run engine writes it into every router, each over a transfer of
// its own, and the terminal and the machine outputs show how it went.

#include <QCoreApplication>
#include <functional>
#include <optional>
#include <vector>

#include "cli/Console.h"
#include "cli/ConsoleOperator.h"
#include "cli/MachineOutput.h"
#include "cli/RunEngine.h"
#include "cli/Screen.h"
#include "cli/TransferOptions.h"
#include "commands/TransferCommands.h"
#include "settings/SettingsStore.h"
#include "transfer/CTransfer.h"

namespace zentrova {

// A router switches to download mode once; three requests in one download
// mean it is stuck in a loop.
inline constexpr int kSwitchLimit = 3;

// The window program's settings, whatever this program's own file name.
SettingsStore WindowSettings();

// The event loop's application: the program's own, or the caller's when the
// command runs inside a program that has one already.
class ApplicationScope {
 public:
  ApplicationScope(int& argc, char* argv[]) {
    if (QCoreApplication::instance() == nullptr) m_own.emplace(argc, argv);
  }

 private:
  std::optional<QCoreApplication> m_own;
};

CliAnswers AnswersFrom(const TransferOptions& options);

// How each router's transfer is set up: a script never waits without end.
struct RouterTransferSetup {
  CliAnswers answers;  // "Retry?" and the frame traces
  int timeoutSeconds = kDefaultTimeoutSeconds;
  int switchLimit = kSwitchLimit;
  // The run writes into more than one router: lines are prefixed, and the
  // write was confirmed once for all.
  bool fleet = false;
  bool logLines = true;  // false under --json
};

// One router's download: a transfer of the prepared image, with the
// operator that shows it on the screen.
class DownloadJob final : public RouterJob {
 public:
  DownloadJob(TransferRequest request, const RouterAddress& router,
              const RouterTransferSetup& setup, Screen& screen, RunView& view, JobHooks hooks);

  void Start() override;
  void Close() override { m_transfer.CloseConnection(); }

 private:
  TransferRequest m_request;
  RouterAddress m_router;
  JobHooks m_hooks;
  ConsoleOperator m_operator;
  CTransfer m_transfer;
};

// How many routers a run writes into (or asks) at once: `asked` (--parallel),
// fewer where the open-files limit cannot hold that many connections, which
// is said once on `err`. Those routers wait their turn rather than fail.
int RoutersAtOnce(int asked, std::size_t routers, std::FILE* err);

// What a run of the engine gave: every router's result, and the signal that
// interrupted it (0: none).
struct EngineRun {
  std::vector<RouterResult> results;
  int signal = 0;
};
// Runs `make`'s jobs on `engine`; from its start a SIGINT or SIGTERM closes
// every connection in order and starts no more.
EngineRun RunClosingOnSignal(RunEngine& engine, const MakeJob& make);
// The run's exit status: 128 + the signal after one, else 0 when every
// router finished and everything owed was written (`reported`), else 1.
int RunExitStatus(const EngineRun& run, bool reported);

// Makes the download job of each router of a run.
MakeJob DownloadJobs(const TransferRequest& request, const RouterTransferSetup& setup,
                     Screen& screen, RunView& view);

class RouterRun {
 public:
  using Command = std::function<CommandResult(TransferCommands& commands)>;

  RouterRun(const TransferOptions& options, const CliAnswers& answers,
            std::vector<RouterAddress> routers, const Console& console, MachineOutput& machine);

  // Runs the command, which prepares the image (and stops with its box and
  // cause when it cannot).
  CommandResult Prepare(const Command& command);
  // Writes the image `prepared` into every router; gives the exit status of
  // the whole run. A stop of the preparation is every router's ending.
  int Write(CommandResult prepared);

 private:
  int StoppedBeforeAnyRouter(const std::optional<ImageReport>& image, const Outcome& outcome);
  bool ConfirmForTheRun();
  RolloutLimits Limits() const;

  const TransferOptions& m_options;
  CliAnswers m_answers;
  std::vector<RouterAddress> m_routers;
  Console m_console;
  MachineOutput& m_machine;
  Screen m_screen;
  SettingsStore m_settings;
  ConsoleOperator m_preparing;
  TransferCommands m_commands;
};

}  // namespace zentrova
