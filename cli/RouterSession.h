#pragma once

// One router's download or module command run from the command line: the
// window's command on a transfer of its own, answered from the options, and
// the wait for the transfer it starts.

#include <QCoreApplication>
#include <QEventLoop>
#include <optional>
#include <string>

#include "cli/CliOperator.h"
#include "cli/Console.h"
#include "cli/Interrupts.h"
#include "cli/MachineOutput.h"
#include "cli/TransferOptions.h"
#include "commands/TransferCommands.h"
#include "settings/SettingsStore.h"
#include "transfer/CTransfer.h"
#include "transfer/RouterAddress.h"

namespace zentrova {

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

// The values a window would hold after the exchange: the host and port of
// the flags, the port defaulting as the window's does.
WindowValues ConnectionValues(const TransferOptions& options, const SettingsStore& settings);
CliAnswers AnswersFrom(const TransferOptions& options, const std::string& chosenFile);

// Runs one command on a fresh transfer and waits for the transfer it starts.
class RouterSession {
 public:
  RouterSession(const TransferOptions& options, CliAnswers answers, WindowValues values,
                const Console& console, MachineOutput& machine)
      : m_machine(machine),
        m_router{values.m_strHost, values.m_nPort},
        m_settings(WindowSettings()),
        m_operator(std::move(answers), console),
        m_transfer(m_operator),
        m_values(std::move(values)),
        m_commands(m_operator, m_settings, m_transfer, m_values, [] { return true; }) {
    // A script must never wait without end: --timeout bounds each wait for a
    // reply and each connection attempt, and a router that keeps asking for
    // download mode is given up on.
    m_transfer.SetReplyTimeout(options.TimeoutSeconds());
    m_transfer.SetConnectTimeout(options.TimeoutSeconds() > 0 ? options.TimeoutSeconds() * 1000
                                                              : -1);
    m_transfer.SetSwitchLimit(kSwitchLimit);
    m_operator.SetJsonEvents(machine.Events(), m_router);
    m_commands.SetImageDigest(machine.WantsImageDigest());
    // Until a transfer runs, a signal ends the program at once (nothing was
    // sent); from then on the connection is closed in order.
    QObject::connect(&m_transfer, &CTransfer::transferStarted, [this] { m_interrupts.Enable(); });
    QObject::connect(&m_transfer, &CTransfer::transferEnded, [this](const Outcome& outcome) {
      m_ended = true;
      m_outcome = outcome;
      m_loop.quit();
    });
  }

  TransferCommands& Commands() { return m_commands; }

  // Exit status once the command has run: waits while a transfer runs. An
  // interrupting signal closes the connection in order and ends the run.
  int Finish() {
    const bool started = !m_operator.DownloadEnabled();
    if (started && !m_ended) m_loop.exec();
    m_operator.FinishCause();
    const Outcome outcome = m_ended ? m_outcome : m_commands.LastOutcome();
    const bool reported = m_machine.Finish(
        m_commands.SentImageReport(),
        {MakeRouterResult(m_router, outcome, m_operator.Acknowledged(), m_machine.Seconds())},
        false);
    if (m_signal != 0) return ExitStatusForSignal(m_signal);
    return started && outcome.Succeeded() && reported ? 0 : 1;
  }

 private:
  MachineOutput& m_machine;
  RouterAddress m_router;
  SettingsStore m_settings;
  CliOperator m_operator;
  CTransfer m_transfer;
  WindowValues m_values;
  TransferCommands m_commands;
  QEventLoop m_loop;
  bool m_ended = false;
  Outcome m_outcome;
  int m_signal = 0;
  InterruptsToEventLoop m_interrupts{[this](int signal) {
    if (m_signal == 0) m_signal = signal;
    m_transfer.CloseConnection();
  }};
};

}  // namespace zentrova
