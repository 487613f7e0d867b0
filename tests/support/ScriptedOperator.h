#pragma once

// A stand-in for the person at the screen: records every call in order,
// answers questions from queues, and can run the event loop inside a box or a
// question, as a real modal box does.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "commands/ImageDialogs.h"
#include "tests/support/QtPrinters.h"
#include "transfer/Operator.h"

namespace zentrova::test {

class ScriptedOperator : public Operator, public ImageDialogs {
 public:
  // Runs while a question or box is open (e.g. SpinFor(200) to let replies in).
  using WhileOpen = std::function<void()>;

  // Answers for AskOkCancel and AskYesNo, in order; an empty queue answers false.
  void QueueAnswer(bool yes, WhileOpen whileOpen = {});
  void QueueFile(std::optional<QString> path);
  void QueueBaseAddress(std::optional<QString> text);
  // Runs inside every warning and file-error box.
  void SetWhileBoxOpen(WhileOpen whileOpen) { m_whileBoxOpen = std::move(whileOpen); }

  // Every call, in order: "log: <line>", "clear-log", "enable: 1", "warning: <text>",
  // "file-error: <text>", "ok-cancel: <text>", "yes-no: <text>", "choose-file",
  // "base-address: <preset>", "pause: <ms>".
  const QStringList& Calls() const { return m_calls; }
  // Only the log lines, and only the boxes (warning and file error) and questions.
  QStringList Logs() const;
  QStringList Boxes() const;
  // The log pane as the window shows it.
  QString LogText() const { return m_log; }
  bool DownloadEnabled() const { return m_downloadEnabled; }
  void ClearCalls() { m_calls.clear(); }

  // Frames reported by the transfer, and the last progress.
  const std::vector<QByteArray>& FramesSent() const { return m_framesSent; }
  const std::vector<QByteArray>& FramesReceived() const { return m_framesReceived; }
  std::uint64_t ProgressSent() const { return m_progressSent; }
  std::uint64_t ProgressTotal() const { return m_progressTotal; }

  // Operator
  void AppendLog(const QString& line) override;
  void ClearLog() override;
  void EnableDownload(bool enable) override;
  void ShowWarning(const QString& text) override;
  void ShowFileError(const QString& text) override;
  bool AskOkCancel(const QString& text) override;
  bool AskYesNo(const QString& text) override;
  void Pause(int milliseconds) override;  // recorded, not waited
  void OnProgress(std::uint64_t sent, std::uint64_t total) override;
  void OnFrame(bool sent, const QByteArray& frame, int state) override;

  // ImageDialogs, recorded among the operator's calls
  std::optional<std::string> ChooseFile() override;
  std::optional<QString> AskBaseAddress(const QString& preset) override;

 private:
  struct Answer {
    bool yes;
    WhileOpen whileOpen;
  };
  bool Ask(const QString& call);
  void Box(const QString& call);

  QStringList m_calls;
  QString m_log;
  bool m_downloadEnabled = true;
  std::deque<Answer> m_answers;
  std::deque<std::optional<QString>> m_files;
  std::deque<std::optional<QString>> m_addresses;
  WhileOpen m_whileBoxOpen;
  std::vector<QByteArray> m_framesSent;
  std::vector<QByteArray> m_framesReceived;
  std::uint64_t m_progressSent = 0;
  std::uint64_t m_progressTotal = 0;
};

// Runs the event loop until `done` holds or `timeoutMs` passed; true when it holds.
bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Runs the event loop for `milliseconds`.
void SpinFor(int milliseconds);

}  // namespace zentrova::test
