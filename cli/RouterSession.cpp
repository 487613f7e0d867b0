#include "cli/RouterSession.h"

namespace zentrova {

SettingsStore WindowSettings() {
  return SettingsStore(QStringLiteral("zentrova"), SettingsStore::Access::ReadOnly);
}

namespace {

// A script must never wait without end: --timeout bounds each wait for a
// reply and each connection attempt, and a router that keeps asking for
// download mode is given up on.
TransferSettings SessionSettings(const TransferOptions& options, ExchangeObserver* exchange) {
  const int timeout = options.TimeoutSeconds();
  TransferSettings settings;
  settings.replyTimeoutSeconds = timeout;
  settings.connectTimeoutMs = timeout > 0 ? timeout * 1000 : -1;
  settings.switchLimit = kSwitchLimit;
  settings.exchange = exchange;
  return settings;
}

}  // namespace

CliAnswers AnswersFrom(const TransferOptions& options) {
  CliAnswers answers;
  answers.confirmWrite = options.yes;
  answers.retries = options.Retries();
  answers.verbose = options.verbose;
  return answers;
}

RouterSession::RouterSession(const TransferOptions& options, CliAnswers answers,
                             RouterAddress router, const Console& console, MachineOutput& machine)
    : m_machine(machine),
      m_router(std::move(router)),
      m_settings(WindowSettings()),
      m_operator(answers, console),
      m_transfer(m_operator, SessionSettings(options, machine.Recorder(m_router))),
      m_commands(m_operator, m_settings) {
  m_operator.SetJsonEvents(machine.Events(), m_router);
  // Until a transfer runs, a signal ends the program at once (nothing was
  // sent); from then on the connection is closed in order.
  QObject::connect(&m_transfer, &CTransfer::transferStarted, [this] { m_interrupts.Enable(); });
  QObject::connect(&m_transfer, &CTransfer::transferEnded, [this](const TransferReport& report) {
    m_ended = true;
    m_report = report;
    m_loop.quit();
  });
}

const CommandResult& RouterSession::Prepare(const Command& command) {
  m_result = command(m_commands);
  if (m_result.transfer) {
    m_handed = true;
    m_transfer.Start(std::move(*m_result.transfer), m_router.host, m_router.port, m_router.address);
    m_result.transfer.reset();
  }
  return m_result;
}

int RouterSession::Finish() {
  if (m_handed && !m_ended) m_loop.exec();
  m_operator.FinishCause();
  const Outcome outcome = m_ended ? m_report.outcome : m_result.outcome;
  const bool reported = m_machine.Finish(
      m_result.image,
      {MakeRouterResult(m_router, outcome, m_report.bytesAcknowledged, m_machine.Seconds())},
      false);
  if (m_signal != 0) return ExitStatusForSignal(m_signal);
  return m_report.started && outcome.Succeeded() && reported ? 0 : 1;
}

}  // namespace zentrova
