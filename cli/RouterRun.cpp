/*
 * Takes a write command from the prepared image to the exit status. RouterRun::Prepare runs the
 * command, and Write takes what it gave: without a transfer, or when the confirmation is refused,
 * it gives all routers that one ending; otherwise it runs a DownloadJob per router on a RunEngine.
 * The setup, the request and the views are shared by reference, so they must outlive the engine's
 * run. A signal during the run interrupts the engine and decides the exit status.
 */
#include "cli/RouterRun.h"

#include <cstdio>

#include "cli/Interrupts.h"
#include "cli/OpenFiles.h"
#include "cli/TerminalView.h"
#include "res/CliTexts.h"
#include "res/Texts.h"

namespace zentrova {

SettingsStore WindowSettings() {
  return SettingsStore(QStringLiteral("zentrova"), SettingsStore::Access::ReadOnly);
}

CliAnswers AnswersFrom(const TransferOptions& options) {
  CliAnswers answers;
  answers.confirmWrite = options.yes;
  answers.retries = options.Retries();
  answers.verbose = options.verbose;
  return answers;
}

namespace {

// With several routers, lines carry the router's name and the write counts as confirmed already;
// with one, there is no prefix and its boxes run the loop.
ConsoleOperator::Role RouterRole(const RouterAddress& router, const RouterTransferSetup& setup) {
  ConsoleOperator::Role role;
  if (setup.fleet) role.prefix = router.Name() + QStringLiteral(": ");
  role.confirmedForTheRun = setup.fleet;
  role.boxesRunTheLoop = !setup.fleet;
  role.logLines = setup.logLines;
  return role;
}

// A script must never wait without end: the timeout bounds each wait for a
// reply and each connection attempt, and a router that keeps asking for
// download mode is given up on. Every router of a run waits in the event
// loop, so that none holds another up.
TransferSettings SettingsOf(const RouterTransferSetup& setup, ExchangeObserver* exchange) {
  TransferSettings settings;
  settings.waiting = Waiting::InEventLoop;
  settings.replyTimeoutSeconds = setup.timeoutSeconds;
  // 30 seconds become 30000 ms; zero or less is passed on as -1, not as a wait of 0 ms.
  settings.connectTimeoutMs = setup.timeoutSeconds > 0 ? setup.timeoutSeconds * 1000 : -1;
  settings.switchLimit = setup.switchLimit;
  settings.exchange = exchange;
  return settings;
}

}  // namespace

// The order of the fields matters: m_hooks is filled before m_operator copies from it, as the
// parameter is moved from by then, and m_operator exists before m_transfer is given it.
DownloadJob::DownloadJob(TransferRequest request, const RouterAddress& router,
                         const RouterTransferSetup& setup, Screen& screen, RunView& view,
                         JobHooks hooks)
    : m_request(std::move(request)),
      m_router(router),
      m_hooks(std::move(hooks)),
      m_operator(setup.answers, screen, RouterRole(router, setup),
                 {m_hooks.progress, m_hooks.step}),
      m_transfer(m_operator, SettingsOf(setup, view.ExchangeOf(router))) {
  QObject::connect(&m_transfer, &CTransfer::transferEnded, [this](const TransferReport& report) {
    // The cause is told before the hook reports the ending.
    m_operator.TellCause();
    m_hooks.ended(report.outcome, report.bytesAcknowledged);
  });
}

// Moves the request out of the job, so a job is started once; a second start would send a
// moved-from request.
void DownloadJob::Start() {
  m_transfer.Start(std::move(m_request), m_router.host, m_router.port, m_router.address);
}

MakeJob DownloadJobs(const TransferRequest& request, const RouterTransferSetup& setup,
                     Screen& screen, RunView& view) {
  // The function holds references to all four arguments, so it must not be called after any of
  // them is gone.
  return [&request, &setup, &screen, &view](const RouterAddress& router, JobHooks hooks) {
    // A copy of the request is a copy of a reference: every router reads the one image.
    return std::make_unique<DownloadJob>(request, router, setup, screen, view, std::move(hooks));
  };
}

// `options` and `machine` are kept by reference and must outlive this object. m_preparing is built
// on m_answers and m_screen, and m_commands on m_preparing and m_settings, so the fields have to
// stay in that order.
RouterRun::RouterRun(const TransferOptions& options, const CliAnswers& answers,
                     std::vector<RouterAddress> routers, const Console& console,
                     MachineOutput& machine)
    : m_options(options),
      m_answers(answers),
      m_routers(std::move(routers)),
      m_console(console),
      m_machine(machine),
      m_screen(console),
      m_settings(WindowSettings()),
      m_preparing(m_answers, m_screen, {{}, false, true, machine.Events() == nullptr}),
      m_commands(m_preparing, m_settings) {}

CommandResult RouterRun::Prepare(const Command& command) { return command(m_commands); }

// Gives each router the same outcome with 0 bytes and 0 seconds, so the machine output still has a
// result for each router.
int RouterRun::StoppedBeforeAnyRouter(const std::optional<ImageReport>& image,
                                      const Outcome& outcome) {
  m_screen.ClearStatus();
  m_preparing.TellCause();
  std::vector<RouterResult> results;
  results.reserve(m_routers.size());
  for (const RouterAddress& router : m_routers) {
    results.push_back(MakeRouterResult(router, outcome, 0, 0));
  }
  m_machine.RunEnded(image, results);
  return 1;
}

// Into several routers, "Permanent write! Continue?" is asked once, before
// any of them is written; into one, its transfer asks when the router is
// ready, as the window does.
bool RouterRun::ConfirmForTheRun() {
  if (m_routers.size() < 2) return true;
  if (m_preparing.AskOkCancel(QString::fromStdString(LoadString(IDS_PERMANENT_WRITE)))) {
    return true;
  }
  // Set here for StoppedBeforeAnyRouter, whose TellCause call comes after this returns false.
  m_preparing.SetCause(MakeOutcome(Ending::Cancelled));
  m_preparing.AppendLog(QString::fromStdString(LogLine(LoadString(IDS_DOWNLOAD_CANCELLED))));
  return false;
}

int RoutersAtOnce(int asked, std::size_t routers, std::FILE* err) {
  const std::uint64_t openFiles = RaiseOpenFilesLimit();
  const int parallel = TransfersWithin(asked, openFiles, OpenDescriptors());
  // Said only when the lower number holds a router back: with 50 asked and 20 possible, 30 routers
  // bring the message and 10 do not.
  if (parallel < asked && parallel < static_cast<int>(routers)) {
    std::fprintf(
        err, "%s\n",
        FormatText(CliText::ParallelLowered, {std::to_string(parallel), std::to_string(openFiles)})
            .c_str());
  }
  return parallel;
}

EngineRun RunClosingOnSignal(RunEngine& engine, const MakeJob& make) {
  EngineRun run;
  InterruptsToEventLoop interrupts([&engine, &run](int received) {
    // The first signal is kept for the exit status; a later one still interrupts the engine again.
    if (run.signal == 0) run.signal = received;
    engine.Interrupt();
  });
  // Enabled before the engine runs, so that a signal at the very start is not missed.
  interrupts.Enable();
  run.results = engine.Run(make);
  return run;
}

// A signal outranks the results, even when all routers finished. Without one, a false `reported`
// gives 1 although the routers finished.
int RunExitStatus(const EngineRun& run, bool reported) {
  if (run.signal != 0) return ExitStatusForSignal(run.signal);
  return FleetTotals::Of(run.results).AllFinished() && reported ? 0 : 1;
}

RolloutLimits RouterRun::Limits() const {
  RolloutLimits limits;
  // This call can raise the open-files limit and print a message, so Limits() is meant to be
  // called once per run.
  limits.parallel = RoutersAtOnce(m_options.Parallel(), m_routers.size(), m_console.err);
  limits.canary = m_options.Canary();
  limits.maxFailures = m_options.MaxFailures();
  return limits;
}

int RouterRun::Write(CommandResult prepared) {
  if (!prepared.transfer) return StoppedBeforeAnyRouter(prepared.image, prepared.outcome);
  if (!ConfirmForTheRun()) {
    return StoppedBeforeAnyRouter(prepared.image, MakeOutcome(Ending::Cancelled));
  }

  RouterTransferSetup setup;
  setup.answers = m_answers;
  setup.timeoutSeconds = m_options.TimeoutSeconds();
  setup.fleet = m_routers.size() > 1;
  setup.logLines = m_machine.Events() == nullptr;
  TerminalView terminal(m_screen, m_console.out, m_machine.Events() == nullptr);
  RunViews views({&terminal, &m_machine});
  RunEngine engine(m_routers, Limits(), views);
  const EngineRun run =
      RunClosingOnSignal(engine, DownloadJobs(*prepared.transfer, setup, m_screen, views));
  // RunEnded is called first, as an argument, and its answer becomes `reported`: output that could
  // not be written turns a full success into status 1.
  return RunExitStatus(run, views.RunEnded(prepared.image, run.results));
}

}  // namespace zentrova
