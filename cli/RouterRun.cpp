#include "cli/RouterRun.h"

#include <cstdio>

#include "cli/Interrupts.h"
#include "cli/OpenFiles.h"
#include "cli/TerminalView.h"
#include "res/CliTexts.h"
#include "res/Texts.h"
#include "transfer/SentImage.h"

namespace zentrova {

SettingsStore WindowSettings() {
  return SettingsStore(QStringLiteral("zentrova"), SettingsStore::Access::ReadOnly);
}

CliAnswers AnswersFrom(const TransferOptions& options, const std::string& chosenFile) {
  CliAnswers answers;
  answers.chosenFile = chosenFile;
  answers.confirmWrite = options.yes;
  answers.retries = options.Retries();
  answers.verbose = options.verbose;
  return answers;
}

namespace {

ConsoleOperator::Role RouterRole(const RouterAddress& router, const RouterTransferSetup& setup) {
  ConsoleOperator::Role role;
  if (setup.fleet) role.prefix = router.Name() + QStringLiteral(": ");
  role.confirmedForTheRun = setup.fleet;
  role.boxesRunTheLoop = !setup.fleet;
  role.logLines = setup.logLines;
  return role;
}

// The prepared image in memory, that every router's request shares: the
// private copy itself when it is in memory, else read from the copied file.
bool ShareImage(TransferRequest& request, Operator& op, Outcome& failure) {
  if (request.imageBytes) return true;
  SentImage image;
  image.Hold(std::move(request.image), request.imageLength);
  QByteArray bytes(static_cast<qsizetype>(request.imageLength), Qt::Uninitialized);
  Ending ending = Ending::ImageChanged;
  bool read = image.CheckUnchanged();
  if (read) ending = Ending::ImageReadFailed;
  while (read && image.Position() < image.Length()) {
    const std::uint64_t at = image.Position();
    read = image.Read(bytes.data() + at, static_cast<std::size_t>(image.Length() - at)) > 0;
  }
  if (!read) {
    failure = MakeOutcome(ending);
    failure.path = request.imagePath;
    failure.systemText = image.ErrorText();
    failure.error = image.Error();
    op.ShowFailure(image.ErrorText(), failure);
    return false;
  }
  request.imageBytes = bytes;
  request.image = ImageFile();
  return true;
}

}  // namespace

DownloadJob::DownloadJob(TransferRequest request, const RouterAddress& router,
                         const RouterTransferSetup& setup, Screen& screen, RunView& view,
                         JobHooks hooks)
    : m_request(std::move(request)),
      m_router(router),
      m_hooks(std::move(hooks)),
      m_operator(setup.answers, screen, RouterRole(router, setup),
                 {m_hooks.progress, m_hooks.step}),
      m_transfer(m_operator) {
  m_transfer.SetWaiting(CTransfer::Waiting::InEventLoop);
  // A script must never wait without end: the timeout bounds each wait for
  // a reply and each connection attempt, and a router that keeps asking for
  // download mode is given up on.
  m_transfer.SetReplyTimeout(setup.timeoutSeconds);
  m_transfer.SetConnectTimeout(setup.timeoutSeconds > 0 ? setup.timeoutSeconds * 1000 : -1);
  m_transfer.SetSwitchLimit(setup.switchLimit);
  m_transfer.SetExchangeObserver(view.ExchangeOf(router));
  QObject::connect(&m_transfer, &CTransfer::transferEnded, [this](const Outcome& outcome) {
    m_operator.TellCause();
    m_hooks.ended(outcome, m_operator.Acknowledged());
  });
}

void DownloadJob::Start() {
  m_transfer.Start(std::move(m_request), m_router.host, m_router.port, m_router.address);
}

MakeJob DownloadJobs(const TransferRequest& request, const RouterTransferSetup& setup,
                     Screen& screen, RunView& view) {
  return [&request, &setup, &screen, &view](const RouterAddress& router, JobHooks hooks) {
    TransferRequest shared{ImageFile(),        request.imagePath,       request.imageLength,
                           request.userModule, request.userBaseAddress, request.imageBytes};
    return std::make_unique<DownloadJob>(std::move(shared), router, setup, screen, view,
                                         std::move(hooks));
  };
}

RouterRun::RouterRun(const TransferOptions& options, CliAnswers answers,
                     std::vector<RouterAddress> routers, const Console& console,
                     MachineOutput& machine)
    : m_options(options),
      m_answers(std::move(answers)),
      m_routers(std::move(routers)),
      m_console(console),
      m_machine(machine),
      m_screen(console),
      m_settings(WindowSettings()),
      m_preparing(m_answers, m_screen, {{}, false, true, machine.Events() == nullptr}),
      m_commands(m_preparing, m_settings) {}

const CommandResult& RouterRun::Prepare(const Command& command) {
  m_result = command(m_commands);
  return m_result;
}

int RouterRun::StoppedBeforeAnyRouter(const Outcome& outcome) {
  m_screen.ClearStatus();
  m_preparing.TellCause();
  std::vector<RouterResult> results;
  results.reserve(m_routers.size());
  for (const RouterAddress& router : m_routers) {
    results.push_back(MakeRouterResult(router, outcome, 0, 0));
  }
  m_machine.RunEnded(m_result.image, results);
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
  m_preparing.SetCause(MakeOutcome(Ending::Cancelled));
  m_preparing.AppendLog(QString::fromStdString(LogLine(LoadString(IDS_DOWNLOAD_CANCELLED))));
  return false;
}

RolloutLimits RouterRun::Limits() const {
  RolloutLimits limits;
  // Routers that the machine cannot hold open at once wait their turn
  // rather than fail.
  const std::uint64_t openFiles = RaiseOpenFilesLimit();
  limits.parallel = TransfersWithin(m_options.Parallel(), openFiles, OpenDescriptors());
  if (limits.parallel < m_options.Parallel() &&
      limits.parallel < static_cast<int>(m_routers.size())) {
    std::fprintf(m_console.err, "%s\n",
                 FormatText(CliText::ParallelLowered,
                            {std::to_string(limits.parallel), std::to_string(openFiles)})
                     .c_str());
  }
  limits.canary = m_options.Canary();
  limits.maxFailures = m_options.MaxFailures();
  return limits;
}

int RouterRun::Write() {
  if (!m_result.transfer) return StoppedBeforeAnyRouter(m_result.outcome);
  Outcome unreadable;
  if (!ShareImage(*m_result.transfer, m_preparing, unreadable)) {
    return StoppedBeforeAnyRouter(unreadable);
  }
  if (!ConfirmForTheRun()) return StoppedBeforeAnyRouter(MakeOutcome(Ending::Cancelled));

  RouterTransferSetup setup;
  setup.answers = m_answers;
  setup.timeoutSeconds = m_options.TimeoutSeconds();
  setup.fleet = m_routers.size() > 1;
  setup.logLines = m_machine.Events() == nullptr;
  TerminalView terminal(m_screen, m_console.out, m_machine.Events() == nullptr);
  RunViews views({&terminal, &m_machine});
  RunEngine engine(m_routers, Limits(), views);
  int signal = 0;
  // From here on a signal closes every connection in order.
  InterruptsToEventLoop interrupts([&engine, &signal](int received) {
    if (signal == 0) signal = received;
    engine.Interrupt();
  });
  interrupts.Enable();
  const std::vector<RouterResult> results =
      engine.Run(DownloadJobs(*m_result.transfer, setup, m_screen, views));
  const bool reported = views.RunEnded(m_result.image, results);
  if (signal != 0) return ExitStatusForSignal(signal);
  return FleetTotals::Of(results).AllFinished() && reported ? 0 : 1;
}

}  // namespace zentrova
