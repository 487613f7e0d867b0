#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <functional>
#include <optional>

#include "cli/RouterList.h"
#include "cli/Screen.h"
#include "explain/Explanation.h"
#include "transfer/Operator.h"

namespace zentrova {

// How the command line answers the questions a window would ask.
struct CliAnswers {
  bool confirmWrite = false;  // --yes: OK to "Permanent write! Continue?"
  int retries = 0;            // "Retry?" answered Yes this many times, then No
  bool verbose = false;       // trace frames on standard error
};

// The person at the screen, as the command line plays it, for a run's
// preparation and for each of its routers: log lines on standard output
// without their CR, message boxes on standard error, questions answered from
// the options or, on a terminal, at a prompt. A router's lines start with
// its prefix ("192.0.2.1:2222: ") when a run writes into more than one.
class ConsoleOperator final : public Operator {
 public:
  struct Role {
    QString prefix;  // before every line; empty for a run of one router
    // "Permanent write! Continue?" was asked once for the whole run: OK
    // without a word. Otherwise it is answered here, from --yes or at the
    // terminal.
    bool confirmedForTheRun = false;
    // A box gives the event loop a turn, as the window's boxes run a nested
    // loop in which a waiting reply is handled. Only where one router runs:
    // among many, a box inside another router's ending would nest.
    bool boxesRunTheLoop = true;
    bool logLines = true;  // false under --json: the events stand in for the log lines
  };
  // What the run hears of the router's transfer besides the screen.
  struct Listener {
    std::function<void(std::uint64_t sent, std::uint64_t total)> progress;
    std::function<void(TransferStep step, std::uint64_t bytes)> step;
  };

  ConsoleOperator(const CliAnswers& answers, Screen& screen, Role role, Listener listener = {});

  // Tells the cause of a stop that showed no box (the compression step, a
  // cancel), once the command or the router's transfer has ended.
  void TellCause();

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
  void Box(Screen::Kind kind, const QString& text);
  void Line(Screen::Kind kind, const QString& text);
  void RunNestedLoop();
  bool AnswerOkCancel(const QString& text);
  bool AskOnTerminal(const QString& text, const std::string& choices);

  CliAnswers m_answers;
  Screen& m_screen;
  Role m_role;
  Listener m_listener;
  int m_retriesLeft;
  Explanation m_pendingCause;  // told after the next box, or at the end
};

}  // namespace zentrova
