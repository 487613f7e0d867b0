#pragma once

// One router's download or module command run from the command line: the
// window's command on a transfer of its own, answered from the options, and
// the wait for the transfer it starts.

#include <QCoreApplication>
#include <QEventLoop>
#include <functional>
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

CliAnswers AnswersFrom(const TransferOptions& options);

// One router's command: the window's command run on the commands of this
// session, its image handed to a transfer of its own, and the wait for that
// transfer's end.
class RouterSession {
 public:
  using Command = std::function<CommandResult(TransferCommands& commands)>;

  RouterSession(const TransferOptions& options, CliAnswers answers, RouterAddress router,
                const Console& console, MachineOutput& machine);

  // Runs `command` and, when it prepared an image, starts the transfer.
  const CommandResult& Prepare(const Command& command);
  // Exit status once the command has run: waits while a transfer runs. An
  // interrupting signal closes the connection in order and ends the run.
  int Finish();

 private:
  MachineOutput& m_machine;
  RouterAddress m_router;
  SettingsStore m_settings;
  CliOperator m_operator;
  CTransfer m_transfer;
  TransferCommands m_commands;
  CommandResult m_result;
  QEventLoop m_loop;
  bool m_handed = false;  // the prepared image went to the transfer, whose report is due
  bool m_ended = false;
  TransferReport m_report;
  int m_signal = 0;
  InterruptsToEventLoop m_interrupts{[this](int signal) {
    if (m_signal == 0) m_signal = signal;
    m_transfer.CloseConnection();
  }};
};

}  // namespace zentrova
