#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <optional>

#include "cli/RouterList.h"
#include "cli/Screen.h"
#include "explain/Explanation.h"
#include "transfer/Operator.h"

namespace zentrova {

class JsonEvents;

// How the command line answers the questions a window would ask.
struct CliAnswers {
  std::string chosenFile;              // the file the dialog would return, as given (bytes)
  std::optional<QString> baseAddress;  // entered in the Base Address dialog; preset when unset
  bool confirmWrite = false;           // --yes: OK to "Permanent write! Continue?"
  int retries = 0;                     // "Retry?" answered Yes this many times, then No
  bool verbose = false;                // trace frames on standard error
};

// The operator of the command line: log lines on standard output without
// their CR, message boxes on standard error, questions answered from flags
// or, on a terminal, at a prompt; a progress bar on a terminal.
class CliOperator final : public Operator {
 public:
  CliOperator(CliAnswers answers, const Console& console);

  bool DownloadEnabled() const { return m_downloadEnabled; }
  // --json: the steps go to `events` as `router`'s, in place of the log lines.
  void SetJsonEvents(JsonEvents* events, const RouterAddress& router) {
    m_events = events;
    m_router = router;
  }
  // The bytes of the image the router acknowledged so far.
  std::uint64_t Acknowledged() const { return m_acknowledged; }
  // Prints the cause of a stop that showed no box (the compression step, a
  // cancel), once the command has ended.
  void FinishCause() {
    m_screen.ClearStatus();
    PrintCause();
  }

  void AppendLog(const QString& line) override;
  void ClearLog() override {}
  void EnableDownload(bool enable) override { m_downloadEnabled = enable; }
  void SetCause(const Outcome& outcome) override;
  void ShowWarning(const QString& text) override;
  void ShowNotice(const QString& text) override;
  void ShowFileError(const QString& text) override;
  bool AskOkCancel(const QString& text) override;
  bool AskYesNo(const QString& text) override;
  std::optional<std::string> ChooseFile() override;
  std::optional<QString> AskBaseAddress(const QString& preset) override;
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
  bool m_downloadEnabled = true;
  JsonEvents* m_events = nullptr;
  RouterAddress m_router;
  std::uint64_t m_acknowledged = 0;
  int m_retriesLeft;
  Explanation m_pendingCause;  // printed after the next box, or at the end
  QElapsedTimer m_sinceStart;
};

}  // namespace zentrova
