#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <optional>

#include "cli/RouterList.h"
#include "cli/Screen.h"
#include "commands/Explanation.h"
#include "transfer/Operator.h"

namespace zentrova {

class JsonEvents;

// How the command line answers the questions a window would ask.
struct CliAnswers {
  bool confirmWrite = false;  // --yes: OK to "Permanent write! Continue?"
  int retries = 0;            // "Retry?" answered Yes this many times, then No
  bool verbose = false;       // trace frames on standard error
};

// The operator of the command line: log lines on standard output without
// their CR, message boxes on standard error, questions answered from flags
// or, on a terminal, at a prompt; a progress bar on a terminal.
class CliOperator final : public Operator {
 public:
  CliOperator(CliAnswers answers, const Console& console);

  // --json: the steps go to `events` as `router`'s, in place of the log lines.
  void SetJsonEvents(JsonEvents* events, const RouterAddress& router) {
    m_events = events;
    m_router = router;
  }
  // Prints the cause of a stop that showed no box (the compression step, a
  // cancel), once the command has ended.
  void FinishCause() {
    m_screen.ClearStatus();
    PrintCause();
  }

  void AppendLog(const QString& line) override;
  void ClearLog() override {}
  void EnableDownload(bool) override {}
  void SetCause(const Outcome& outcome) override;
  void ShowWarning(const QString& text) override;
  void ShowNotice(const QString& text) override;
  void ShowFileError(const QString& text) override;
  bool AskOkCancel(const QString& text) override;
  bool AskYesNo(const QString& text) override;
  void Pause(int milliseconds) override;
  void OnProgress(std::uint64_t sent, std::uint64_t total) override;
  void OnFrame(bool sent, const QByteArray& frame, int state) override;
  void OnStep(TransferStep step, std::uint64_t bytes) override;

  // Whether a line typed at "Permanent write! Continue?" means OK: "o",
  // "ok", "y" or "yes" in any case.
  static bool IsOk(const char* answer);

 private:
  void RunNestedLoop();
  bool AnswerOkCancel(const QString& text);
  void PrintCause();
  bool AskOnTerminal(const QString& text, const std::string& choices);

  CliAnswers m_answers;
  Screen m_screen;
  std::FILE* m_in;
  JsonEvents* m_events = nullptr;
  RouterAddress m_router;
  int m_retriesLeft;
  Explanation m_pendingCause;  // printed after the next box, or at the end
  QElapsedTimer m_sinceStart;
};

}  // namespace zentrova
